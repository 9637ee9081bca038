// Parsing an SVG text with lunasvg, with the checks that come before it: no file or system call,
// so it builds for any platform.
#pragma once

#include <cstdint>
#include <memory>

namespace lunasvg {
class Document;
}

// Length of the UTF-8 byte order mark at the start of the bytes: 3 or 0.
inline uint32_t Utf8BomLength(const uint8_t* bytes, uint32_t size)
{
    return size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
}

// How deeply the elements of the source nest (a byte scan; see render/nesting.h).
uint32_t SourceNesting(const uint8_t* bytes, uint32_t size);

// Nesting up to this depth is walked on the caller's own stack; deeper drawings are parsed and
// rendered on a large stack (RunOnLargeStack), since lunasvg walks the element tree recursively.
constexpr uint32_t kInlineNesting = 256;

// Parses the bytes after any byte order mark. Drawings nested deeper than the renderer's stack
// allows, and parses that run out of memory, give none.
std::unique_ptr<lunasvg::Document> ParseSource(const uint8_t* bytes, uint32_t size, uint32_t nesting);
