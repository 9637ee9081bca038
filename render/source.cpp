// Parsing an SVG text with lunasvg: no file or system call here, so it builds for any platform.
#include "render/source.h"

#include <lunasvg.h>

std::unique_ptr<lunasvg::Document> ParseSource(const uint8_t* bytes, uint32_t size)
{
    const uint32_t skip = Utf8BomLength(bytes, size);
    // lunasvg throws when memory runs out, when the drawing nests too deep and when its copies pass
    // their budget: each is a failed load like any other.
    try {
        return lunasvg::Document::loadFromData(reinterpret_cast<const char*>(bytes) + skip, size - skip);
    } catch (...) {
        return nullptr;
    }
}
