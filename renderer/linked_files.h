// Image files a drawing links to (<image href="photo.png">), opened only where that cannot reach
// another machine or a device: a file on a local or mapped drive, named by a relative path, a path
// with a drive letter or a file: URL, PNG, JPEG or SVG. Never a UNC path (\\server\share, which
// hands the user's credentials to that server), file://server/, a device (\\.\, \\?\, CON, NUL,
// COM1, ...), a path that only some reparse point would lead on from, or any other URL scheme.
#pragma once

#include <plutovg.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace lunasvg {

// Why a linked file's name is, or is not, one to open.
enum class LinkedPathVerdict {
    Local,       // a file on a drive, in path
    NotLinked,   // empty, a fragment, a data: URL
    OtherScheme, // http:, https:, ftp: and every other scheme but file:
    Network,     // a UNC path, file://server/, or a name that resolves to one
    Device,      // \\.\, \\?\, or a reserved device name in any part of the path
    Unsupported, // no drawing folder to resolve against, a drive-relative path (C:name), a stream
                 // (name:stream), characters no file name has, a malformed escape
};

// Resolves href against folder, the full path of the folder of the drawing that names it (C:\dir
// or \\server\share\dir; empty when there is none), by the text alone: URL escapes decoded, / and
// \ alike, . and .. resolved, never above the drive's root. Writes the full path (C:\dir\name.png)
// for Local.
LinkedPathVerdict resolveLinkedPath(std::string_view href, std::wstring_view folder, std::wstring* path);

// At most this many bytes are read of a linked file, as much as the drawing itself may have.
constexpr size_t kMaxLinkedFileBytes = 32u << 20;
// At most this many linked files are opened for one drawing, its linked drawings' links included;
// a picture linked again is the one decoded before.
constexpr int kMaxLinkedFiles = 32;

// While it lives, the parses on its thread may open the files the drawing at drawingPath (a full
// path) links to. Without one, nothing named by a drawing is opened. Scopes do not nest.
class LinkedFileScope {
public:
    explicit LinkedFileScope(const wchar_t* drawingPath);
    ~LinkedFileScope();
    LinkedFileScope(const LinkedFileScope&) = delete;
    LinkedFileScope& operator=(const LinkedFileScope&) = delete;

private:
    void begin(const wchar_t* drawingPath);
    bool owns_ = false;
};

// What a linked file holds.
struct LinkedFile {
    plutovg_surface_t* picture = nullptr; // a PNG or JPEG decoded (a reference of the caller's)
    std::string drawing;                  // an SVG's text
    std::wstring path;                    // where it is, for LinkedDrawingScope
};

// Opens and reads the file href names, if the thread's scope allows it: its name resolves to a
// Local path (see resolveLinkedPath) on any drive letter (local, removable, or a network drive the
// user mapped), no folder on the way and
// not the file itself is a reparse point, it is an ordinary disk file of at most
// kMaxLinkedFileBytes, and the drawing has opened fewer than kMaxLinkedFiles. A drawing already
// being parsed on the way to this one (A links B links A) is not read again. Empty when not.
LinkedFile openLinkedFile(std::string_view href);

// While it lives, a linked drawing's text is being parsed: its own links resolve against its
// folder, and it cannot be linked again from within.
class LinkedDrawingScope {
public:
    explicit LinkedDrawingScope(const std::wstring& path);
    ~LinkedDrawingScope();
    LinkedDrawingScope(const LinkedDrawingScope&) = delete;
    LinkedDrawingScope& operator=(const LinkedDrawingScope&) = delete;
};

} // namespace lunasvg
