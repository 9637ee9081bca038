// Helpers shared by the tests: temporary folders, fixture paths, and reading display bitmaps.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "support/utf8.h"

// A fresh folder under the temporary directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::wstring& path() const { return path_; }
    std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }
    // Writes the bytes to a file of that name in the folder and returns its full path.
    std::wstring Write(const std::wstring& name, const std::string& bytes) const;

private:
    std::wstring path_;
};

// Full Windows path of a file in tests/fixtures.
std::wstring FixturePath(const std::wstring& name);
// The plugin DLL as the build wrote it.
std::wstring PluginPath();

std::string ReadBytes(const std::wstring& path);

// A display bitmap's memory as GDI reports it for a DIB section.
struct DibView {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int rowBytes = 0;
    const uint8_t* bits = nullptr;

    // The pixel at column x of row y counted from the top, as 0x00BBGGRR.
    uint32_t Pixel(int x, int y) const;
};

// Fills view from a DIB section; false if the handle is no DIB section.
bool ViewDib(HBITMAP bitmap, DibView* view);

// What the process holds, for leak checks. Wine reports no GDI object or handle counts through
// GetGuiResources and GetProcessHandleCount, so these measure them directly.
struct ProcessResources {
    long gdiObjects;      // live GDI objects
    long handles;         // open kernel handles
    double committed;     // committed bytes (PagefileUsage)
};
ProcessResources MeasureProcessResources();

// A thumbnail of the file as the file manager asks for one: box x box, enlarged to fill it, on
// white, on a thread of its own with a 1 MB stack. The caller owns the bitmap; none if no picture.
HBITMAP ThumbnailOn1MbThread(const std::wstring& path, int box = 64);

// A minimal SVG document of the given size with the given content.
std::string Svg(const std::string& width, const std::string& height, const std::string& body = "");

// The bytes as one gzip member, as the gzip tool writes them (level 9 unless told).
std::string GzipOf(const std::string& bytes, int level = 9);

// Holds the clipboard open from a window of its own thread for as long as it lives, as another
// program can: nobody else can open it meanwhile.
class ClipboardHolder {
public:
    ClipboardHolder();
    ~ClipboardHolder();
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;

private:
    HANDLE opened_ = nullptr;
    HANDLE release_ = nullptr;
    HANDLE thread_ = nullptr;
};
