// Reading an SVG file from disk and parsing it with lunasvg.
#pragma once

#include <cstdint>
#include <memory>

namespace lunasvg {
class Document;
}

// The whole file as one unterminated buffer, opened for reading with read sharing only (a file
// that someone holds open for writing is refused). Returns none for a file that cannot be
// opened, is empty, is 4 GiB or larger, or cannot be read; size is then 0.
std::unique_ptr<uint8_t[]> ReadWholeFile(const wchar_t* path, uint32_t* size);

// Length of the UTF-8 byte order mark at the start of the bytes: 3 or 0.
inline uint32_t Utf8BomLength(const uint8_t* bytes, uint32_t size)
{
    return size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
}

// Reads and parses the file (after any byte order mark); the buffer is freed before returning.
std::unique_ptr<lunasvg::Document> LoadSourceDocument(const wchar_t* path);
