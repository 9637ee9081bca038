// Parsing an SVG text with lunasvg: no file or system call here, so it builds for any platform.
#include "render/source.h"

#include "render/nesting.h"

#include <lunasvg.h>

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
