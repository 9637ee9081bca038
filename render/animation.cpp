// Telling whether an SVG file looks animated, by a plain scan of its bytes for a few markers.
#include "render/animation.h"

#include <cstring>

namespace {

// Only A to Z: folding bytes from 0x80 up (or anything by a bit trick) would let other
// characters and multi-byte sequences pass for markers.
inline uint8_t FoldAscii(uint8_t byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte + ('a' - 'A')) : byte;
}

bool MatchesAt(const uint8_t* bytes, const char* pattern, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        if (FoldAscii(bytes[i]) != static_cast<uint8_t>(pattern[i]))
            return false;
    return true;
}

// A "<set" that is only the start of a longer name ("<setting") is not the animation element.
bool EndsSetElementName(uint8_t byte)
{
    return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' ' || byte == '/' || byte == '>';
}

// One pass for one lower-case pattern. With needsEnd, a match counts only when a further byte of
// the input follows it and ends an element name.
bool Contains(const uint8_t* bytes, uint32_t size, const char* pattern, bool needsEnd)
{
    const uint32_t length = static_cast<uint32_t>(std::strlen(pattern));
    if (size < length)
        return false;
    // Written so that nothing wraps around even for a buffer of nearly 4 GiB.
    const uint32_t lastStart = size - length;
    for (uint32_t start = 0; start <= lastStart; ++start) {
        if (!MatchesAt(bytes + start, pattern, length))
            continue;
        if (!needsEnd)
            return true;
        if (start < lastStart && EndsSetElementName(bytes[start + length]))
            return true;
    }
    return false;
}

} // namespace

bool DetectAnimation(const uint8_t* bytes, uint32_t size)
{
    return Contains(bytes, size, "<animate", false) || Contains(bytes, size, "@keyframes", false) ||
           Contains(bytes, size, "animation:", false) || Contains(bytes, size, "animation-name", false) ||
           Contains(bytes, size, "<set", true);
}
