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

// Parses the bytes after any byte order mark. None for bytes that do not parse, for a drawing that
// nests deeper than lunasvg's bound (LUNASVG_MAX_NESTING levels: the parser decides, and lunasvg's
// walks of the tree and of the references it follows count on the same levels, so a parse and a
// render need at most the stack render/render_stack.h sizes), for one whose <use> copies pass
// their budget, and for a parse that runs out of memory.
std::unique_ptr<lunasvg::Document> ParseSource(const uint8_t* bytes, uint32_t size);
