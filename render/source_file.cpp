// The parts of reading drawings that touch the disk: the whole file, the parsed document, the
// animation scan of a file. Everything else about sources builds for any platform.
#include "render/source_file.h"

#include "render/animation.h"
#include "render/gzip.h"
#include "render/source.h"

#include <windows.h>

#include <lunasvg.h>

#include <new>

std::unique_ptr<uint8_t[]> ReadWholeFile(const wchar_t* path, uint32_t maxSize, uint32_t* size)
{
    *size = 0;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;

    std::unique_ptr<uint8_t[]> buffer;
    LARGE_INTEGER fileSize;
    // A larger file is refused rather than read in part.
    if (GetFileSizeEx(file, &fileSize) && fileSize.QuadPart > 0 && fileSize.QuadPart <= maxSize) {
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

std::unique_ptr<uint8_t[]> ReadDrawingText(const wchar_t* path, uint32_t* size)
{
    // A compressed file larger than the text it may hold would inflate to more than that, short of a
    // stream built to be refused.
    std::unique_ptr<uint8_t[]> bytes = ReadWholeFile(path, kMaxDrawingTextSize, size);
    if (!bytes || !IsGzip(bytes.get(), *size))
        return bytes;
    uint32_t inflatedSize = 0;
    std::unique_ptr<uint8_t[]> text = Gunzip(bytes.get(), *size, kMaxDrawingTextSize, &inflatedSize);
    bytes.reset();
    *size = inflatedSize;
    return text;
}

std::unique_ptr<lunasvg::Document> LoadSourceDocument(const wchar_t* path)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = ReadDrawingText(path, &size);
    if (!bytes)
        return nullptr;
    return ParseSource(bytes.get(), size);
}

bool DetectAnimationInFile(const wchar_t* path)
{
    uint32_t size = 0;
    const std::unique_ptr<uint8_t[]> bytes = ReadDrawingText(path, &size);
    if (!bytes)
        return false;
    const uint32_t skip = Utf8BomLength(bytes.get(), size);
    return DetectAnimation(bytes.get() + skip, size - skip);
}
