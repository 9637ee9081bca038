// How deeply the elements of an SVG text nest, from a plain scan of its bytes.
#include "render/nesting.h"

#include <cstring>

namespace {

// Index just past the first occurrence of the terminator at or after from, or size.
uint32_t SkipPast(const uint8_t* bytes, uint32_t size, uint32_t from, const char* terminator)
{
    const uint32_t length = static_cast<uint32_t>(std::strlen(terminator));
    for (uint32_t i = from; i + length <= size; ++i)
        if (std::memcmp(bytes + i, terminator, length) == 0)
            return i + length;
    return size;
}

bool StartsWith(const uint8_t* bytes, uint32_t size, uint32_t at, const char* prefix)
{
    const uint32_t length = static_cast<uint32_t>(std::strlen(prefix));
    return at + length <= size && std::memcmp(bytes + at, prefix, length) == 0;
}

} // namespace

uint32_t ElementNesting(const uint8_t* bytes, uint32_t size, uint32_t limit)
{
    // depth counts the elements open at the scan's position, and deepest is the most that were
    // ever open at once.
    uint32_t depth = 0, deepest = 0;
    uint32_t i = 0;
    while (i < size) {
        const void* next = std::memchr(bytes + i, '<', size - i);
        if (!next)
            break;
        i = static_cast<uint32_t>(static_cast<const uint8_t*>(next) - bytes);
        // "<!--" and "<![CDATA[" are tested before "<!", which also matches them and would stop at
        // the first '>' inside a comment or data section.
        if (StartsWith(bytes, size, i, "<!--")) {
            i = SkipPast(bytes, size, i + 4, "-->");
        } else if (StartsWith(bytes, size, i, "<![CDATA[")) {
            i = SkipPast(bytes, size, i + 9, "]]>");
        } else if (StartsWith(bytes, size, i, "<?")) {
            i = SkipPast(bytes, size, i + 2, "?>");
        } else if (StartsWith(bytes, size, i, "<!")) {
            i = SkipPast(bytes, size, i + 2, ">");
        } else if (StartsWith(bytes, size, i, "</")) {
            // An end tag with no open element leaves depth at zero instead of wrapping the
            // unsigned count.
            if (depth > 0)
                --depth;
            i = SkipPast(bytes, size, i + 2, ">");
        } else {
            // A start tag: find its end outside quoted values; "/>" closes it at once.
            uint8_t quote = 0;
            uint32_t j = i + 1;
            // Quotes are tracked so that a '>' inside an attribute value, as in title="a>b", does
            // not end the tag.
            for (; j < size; ++j) {
                const uint8_t c = bytes[j];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            // For "<a/>" at 0, j stops at 3 and bytes[2] is '/', so the element opens nothing; a
            // tag cut off by the end of the bytes counts as open.
            const bool selfClosing = j < size && j > i + 1 && bytes[j - 1] == '/';
            if (!selfClosing && ++depth > deepest) {
                deepest = depth;
                // The scan stops as soon as the limit is passed: with limit 2, "<a><b><c>" returns
                // 3, so callers learn only that the bound was exceeded.
                if (deepest > limit)
                    return limit + 1;
            }
            i = j < size ? j + 1 : size;
        }
    }
    return deepest;
}
