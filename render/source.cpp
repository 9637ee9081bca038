// Reading an SVG file from disk and parsing it with lunasvg.
#include "render/source.h"

#include "render/nesting.h"

#include <windows.h>

#include <lunasvg.h>

#include <new>

std::unique_ptr<uint8_t[]> ReadWholeFile(const wchar_t* path, uint32_t* size)
{
    *size = 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;

    std::unique_ptr<uint8_t[]> buffer;
    LARGE_INTEGER fileSize;
    // The buffer length is a 32-bit count; a larger file is refused rather than read in part.
    if (GetFileSizeEx(file, &fileSize) && fileSize.QuadPart > 0 && fileSize.QuadPart < INVALID_FILE_SIZE) {
        const DWORD wanted = static_cast<DWORD>(fileSize.QuadPart);
        buffer.reset(new (std::nothrow) uint8_t[wanted]);
        DWORD read = 0;
        if (buffer && ReadFile(file, buffer.get(), wanted, &read, nullptr))
            *size = read;
        else
            buffer.reset();
    }
    CloseHandle(file);
    return buffer;
}

std::unique_ptr<lunasvg::Document> ParseSource(const uint8_t* bytes, uint32_t size, uint32_t nesting)
{
    if (nesting > kMaxElementNesting)
        return nullptr;
    const uint32_t skip = Utf8BomLength(bytes, size);
    // lunasvg's containers throw when memory runs out; that is a failed load like any other.
    try {
        return lunasvg::Document::loadFromData(reinterpret_cast<const char*>(bytes) + skip, size - skip);
    } catch (...) {
        return nullptr;
    }
}

uint32_t SourceNesting(const uint8_t* bytes, uint32_t size)
{
    return ElementNesting(bytes, size, kMaxElementNesting);
}

std::unique_ptr<lunasvg::Document> LoadSourceDocument(const wchar_t* path)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = ReadWholeFile(path, &size);
    if (!bytes)
        return nullptr;
    return ParseSource(bytes.get(), size, SourceNesting(bytes.get(), size));
}
