#include "renderer/linked_files.h"

#include "renderer/ascii_case.h"
#include "renderer/ascii_space.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace lunasvg {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isWideLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// The scheme of a URL (letters, digits, + - . after a letter, then a colon), or empty. One letter
// and a colon is a drive.
std::string_view schemeOf(std::string_view href)
{
    if(href.empty() || !isAsciiLetter(href.front()))
        return {};
    size_t length = 1;
    while(length < href.size() && (isAsciiLetter(href[length]) || (href[length] >= '0' && href[length] <= '9')
                                   || href[length] == '+' || href[length] == '-' || href[length] == '.')) {
        ++length;
    }

    if(length < 2 || length >= href.size() || href[length] != ':')
        return {};
    return href.substr(0, length);
}

int hexValue(char c)
{
    if(c >= '0' && c <= '9')
        return c - '0';
    if(c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if(c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// %XX escapes decoded; false for a malformed one or a NUL.
bool percentDecoded(std::string_view text, std::string& out)
{
    for(size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if(c == '%') {
            if(i + 2 >= text.size())
                return false;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if(high < 0 || low < 0)
                return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }

        if(c == '\0')
            return false;
        out.push_back(c);
    }

    return true;
}

// UTF-8 to UTF-16 (wchar_t units; on systems with a 32-bit wchar_t, code points); false for bytes
// that are no UTF-8.
bool utf8ToWide(std::string_view text, std::wstring& out)
{
    for(size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        unsigned int codePoint = 0;
        size_t length = 0;
        if(lead < 0x80) {
            codePoint = lead;
            length = 1;
        } else if((lead & 0xE0) == 0xC0) {
            codePoint = lead & 0x1F;
            length = 2;
        } else if((lead & 0xF0) == 0xE0) {
            codePoint = lead & 0x0F;
            length = 3;
        } else if((lead & 0xF8) == 0xF0) {
            codePoint = lead & 0x07;
            length = 4;
        } else {
            return false;
        }

        if(i + length > text.size())
            return false;
        for(size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }

        static const unsigned int smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if(codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        if(codePoint >= 0x10000 && sizeof(wchar_t) == 2) {
            codePoint -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (codePoint >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(codePoint));
        }

        i += length;
    }

    return true;
}

bool equalsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b)
{
    if(a.size() != b.size())
        return false;
    for(size_t i = 0; i < a.size(); ++i) {
        auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
        if(lower(a[i]) != lower(b[i])) {
            return false;
        }
    }

    return true;
}

// Whether a part of a path names a device wherever it stands: CON, PRN, AUX, NUL, COM0-9,
// LPT0-9 (and with the superscript digits), CONIN$, CONOUT$, CLOCK$, with any extension and
// trailing spaces.
bool isReservedName(std::wstring_view part)
{
    auto base = part.substr(0, part.find(L'.'));
    while(!base.empty() && base.back() == L' ')
        base.remove_suffix(1);
    for(const wchar_t* name : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"}) {
        if(equalsIgnoringAsciiCase(base, name)) {
            return true;
        }
    }

    if(base.size() == 4 && (equalsIgnoringAsciiCase(base.substr(0, 3), L"COM")
                            || equalsIgnoringAsciiCase(base.substr(0, 3), L"LPT"))) {
        const wchar_t digit = base[3];
        return (digit >= L'0' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3;
    }

    return false;
}

} // namespace

LinkedPathVerdict resolveLinkedPath(std::string_view href, std::wstring_view folder, std::wstring* path)
{
    href = trimmedAsciiSpaces(href);
    if(href.empty() || href.front() == '#')
        return LinkedPathVerdict::NotLinked;
    const auto scheme = schemeOf(href);
    const bool url = !scheme.empty();
    if(url) {
        if(equalsIgnoringCase(scheme, "data"))
            return LinkedPathVerdict::NotLinked;
        if(!equalsIgnoringCase(scheme, "file"))
            return LinkedPathVerdict::OtherScheme;
        href.remove_prefix(scheme.size() + 1);
        // file://host/path: only an empty host or localhost is this machine.
        if(href.size() >= 2 && (href[0] == '/' || href[0] == '\\') && (href[1] == '/' || href[1] == '\\')) {
            href.remove_prefix(2);
            const auto host = href.substr(0, std::min(href.find('/'), href.find('\\')));
            if(!host.empty() && !equalsIgnoringCase(host, "localhost"))
                return LinkedPathVerdict::Network;
            href.remove_prefix(host.size());
        }
    }

    // A fragment names no other file, nor does a file: URL's query; in a path, '?' is no file's.
    href = href.substr(0, std::min(href.find('#'), url ? href.find('?') : std::string_view::npos));
    std::string decoded;
    std::wstring name;
    if(!percentDecoded(href, decoded) || !utf8ToWide(decoded, name))
        return LinkedPathVerdict::Unsupported;
    std::replace(name.begin(), name.end(), L'/', L'\\');
    // file:///C:/dir names C:\dir.
    if(url && name.size() >= 3 && name[0] == L'\\' && isWideLetter(name[1]) && name[2] == L':')
        name.erase(0, 1);

    auto isDevicePrefix = [](std::wstring_view text) {
        return text.size() >= 3 && text[0] == L'\\' && text[1] == L'\\' && (text[2] == L'.' || text[2] == L'?');
    };
    auto isDriveAbsolute = [](std::wstring_view text) {
        return text.size() >= 3 && isWideLetter(text[0]) && text[1] == L':' && text[2] == L'\\';
    };

    // The drawing's own folder, long-path prefix and all.
    std::wstring base(folder);
    std::replace(base.begin(), base.end(), L'/', L'\\');
    if(base.size() >= 7 && base.compare(0, 4, L"\\\\?\\") == 0 && isDriveAbsolute(std::wstring_view(base).substr(4)))
        base.erase(0, 4);

    std::wstring full;
    if(name.size() >= 2 && name[0] == L'\\' && name[1] == L'\\') {
        return isDevicePrefix(name) ? LinkedPathVerdict::Device : LinkedPathVerdict::Network;
    } else if(name.size() >= 2 && isWideLetter(name[0]) && name[1] == L':') {
        if(!isDriveAbsolute(name))
            return LinkedPathVerdict::Unsupported;
        full = name;
    } else {
        if(base.empty())
            return LinkedPathVerdict::Unsupported;
        if(base.size() >= 2 && base[0] == L'\\' && base[1] == L'\\')
            return isDevicePrefix(base) ? LinkedPathVerdict::Device : LinkedPathVerdict::Network;
        if(!isDriveAbsolute(base + L'\\'))
            return LinkedPathVerdict::Unsupported;
        if(!name.empty() && name[0] == L'\\')
            full = base.substr(0, 2) + name;
        else
            full = base + L'\\' + name;
    }

    // Its parts, . and .. resolved; never above the drive's root.
    std::vector<std::wstring_view> parts;
    std::wstring_view rest = std::wstring_view(full).substr(3);
    while(!rest.empty()) {
        const auto end = std::min(rest.find(L'\\'), rest.size());
        const auto part = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if(part.empty() || part == L".")
            continue;
        if(part == L"..") {
            if(!parts.empty())
                parts.pop_back();
            continue;
        }

        parts.push_back(part);
    }

    if(parts.empty())
        return LinkedPathVerdict::Unsupported;
    std::wstring resolved = full.substr(0, 3);
    for(size_t i = 0; i < parts.size(); ++i) {
        const auto part = parts[i];
        for(const wchar_t c : part) {
            if(c < 0x20 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' || c == L'*')
                return LinkedPathVerdict::Unsupported;
        }

        // Windows drops trailing dots and spaces, so that "CON ." is CON.
        if(part.back() == L'.' || part.back() == L' ')
            return LinkedPathVerdict::Unsupported;
        if(isReservedName(part))
            return LinkedPathVerdict::Device;
        if(i > 0)
            resolved += L'\\';
        resolved.append(part);
    }

    *path = std::move(resolved);
    return LinkedPathVerdict::Local;
}

namespace {

// What a thread's drawing has opened so far.
struct LinkState {
    // The drawing, then each linked drawing being parsed on the way to the current one.
    std::vector<std::wstring> chain;
    int opened = 0;
    // The pictures decoded, a reference each, by path.
    std::vector<std::pair<std::wstring, plutovg_surface_t*>> pictures;

    ~LinkState()
    {
        for(auto& picture : pictures) {
            plutovg_surface_destroy(picture.second);
        }
    }
};

thread_local LinkState* linkState = nullptr;

#ifdef _WIN32

std::wstring folderOf(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool samePath(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE)
        == CSTR_EQUAL;
}

// Whether every folder from the drive's root down and the file itself are ordinary: no reparse
// point (a symbolic link or junction may lead to a UNC path), and the file no folder.
bool isPlainFileOnTheWay(const std::wstring& path)
{
    for(size_t next = path.find(L'\\', 3);; next = path.find(L'\\', next + 1)) {
        const std::wstring prefix = path.substr(0, next);
        const DWORD attributes = GetFileAttributesW(prefix.c_str());
        if(attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return false;
        if(next == std::wstring::npos)
            return !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        if(!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
    }
}

bool readWholeFile(const std::wstring& path, std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if(file == INVALID_HANDLE_VALUE)
        return false;
    bool read = false;
    LARGE_INTEGER size = {};
    if(GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart > 0
       && static_cast<unsigned long long>(size.QuadPart) <= kMaxLinkedFileBytes) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        read = ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size();
    }

    CloseHandle(file);
    return read;
}

#endif

} // namespace

LinkedFileScope::LinkedFileScope(const wchar_t* drawingPath)
{
    if(drawingPath == nullptr || linkState != nullptr)
        return;
    // Without memory for it, nothing linked is opened; the drawing itself still is drawn.
    try {
        begin(drawingPath);
    } catch(...) {
    }
}

void LinkedFileScope::begin(const wchar_t* drawingPath)
{
    std::unique_ptr<LinkState> state(new LinkState);
#ifdef _WIN32
    // A path relative to the current folder becomes a full one, by the text alone.
    const DWORD length = GetFullPathNameW(drawingPath, 0, nullptr, nullptr);
    if(length == 0)
        return;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(drawingPath, length, &full[0], nullptr);
    if(written == 0 || written >= length)
        return;
    full.resize(written);
    state->chain.push_back(std::move(full));
#else
    state->chain.emplace_back(drawingPath);
#endif
    linkState = state.release();
    owns_ = true;
}

LinkedFileScope::~LinkedFileScope()
{
    // Only the scope that set the state clears it; one made inside another's lifetime set nothing.
    if(owns_) {
        delete linkState;
        linkState = nullptr;
    }
}

LinkedDrawingScope::LinkedDrawingScope(const std::wstring& path)
{
    if(linkState != nullptr)
        linkState->chain.push_back(path);
}

LinkedDrawingScope::~LinkedDrawingScope()
{
    if(linkState != nullptr && linkState->chain.size() > 1)
        linkState->chain.pop_back();
}

LinkedFile openLinkedFile(std::string_view href)
{
    LinkedFile linked;
#ifdef _WIN32
    if(linkState == nullptr || linkState->chain.empty())
        return linked;
    std::wstring path;
    if(resolveLinkedPath(href, folderOf(linkState->chain.back()), &path) != LinkedPathVerdict::Local)
        return linked;
    for(const auto& drawing : linkState->chain) {
        if(samePath(drawing, path)) {
            return linked;
        }
    }

    for(const auto& picture : linkState->pictures) {
        if(samePath(picture.first, path)) {
            linked.picture = plutovg_surface_reference(picture.second);
            return linked;
        }
    }

    if(linkState->opened >= kMaxLinkedFiles)
        return linked;
    ++linkState->opened;
    // An empty card reader or CD drive must not ask the user to insert a disk.
    DWORD previousMode = 0;
    const bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    std::string bytes;
    // Any drive letter is opened: a local drive, a removable one, or a network drive the user has
    // mapped (or substituted), whose server is the one the user connected to with the credentials
    // given then. The drive's type is not asked for: that opens the mount manager and the drive.
    const bool read = isPlainFileOnTheWay(path) && readWholeFile(path, bytes);
    if(quiet)
        SetThreadErrorMode(previousMode, nullptr);
    if(!read)
        return linked;

    static const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF};
    auto startsWith = [&bytes](const unsigned char* signature, size_t length) {
        return bytes.size() >= length && std::equal(signature, signature + length, reinterpret_cast<const unsigned char*>(bytes.data()));
    };
    if(startsWith(png, sizeof(png)) || startsWith(jpeg, sizeof(jpeg))) {
        plutovg_surface_t* picture = plutovg_surface_load_from_image_data(bytes.data(), static_cast<int>(bytes.size()));
        if(picture == nullptr)
            return linked;
        linkState->pictures.emplace_back(path, picture);
        linked.picture = plutovg_surface_reference(picture);
        return linked;
    }

    // Anything else is taken for an SVG drawing's text; one that does not parse draws nothing, and
    // a compressed one is not inflated.
    static const unsigned char gzip[] = {0x1F, 0x8B};
    if(startsWith(gzip, sizeof(gzip)))
        return linked;
    linked.drawing = std::move(bytes);
    linked.path = std::move(path);
#else
    (void)href;
#endif
    return linked;
}

} // namespace lunasvg
