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

} // namespace

bool DetectAnimation(const uint8_t* bytes, uint32_t size)
{
    // One pass: only a byte that starts a marker ('<', '@' or the letter a) is looked at further.
    struct Marker {
        const char* pattern;
        uint32_t length;
        bool needsEnd;
    };
    static const Marker kMarkers[] = {{"<animate", 8, false}, {"<set", 4, true},          {"@keyframes", 10, false},
                                      {"animation:", 10, false}, {"animation-name", 14, false}};
    for (uint32_t start = 0; start < size; ++start) {
        const uint8_t first = FoldAscii(bytes[start]);
        if (first != '<' && first != '@' && first != 'a')
            continue;
        for (const Marker& marker : kMarkers) {
            if (static_cast<uint8_t>(marker.pattern[0]) != first || size - start < marker.length ||
                !MatchesAt(bytes + start, marker.pattern, marker.length))
                continue;
            if (!marker.needsEnd)
                return true;
            if (size - start > marker.length && EndsSetElementName(bytes[start + marker.length]))
                return true;
        }
    }
    return false;
}
