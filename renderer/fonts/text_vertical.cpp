#include "renderer/fonts/text_vertical.h"

#include <algorithm>
#include <iterator>

namespace {

struct Range {
    uint32_t first;
    uint32_t last;
};

// Blocks whose characters are upright, or upright in a vertical form, by Unicode's vertical
// orientation property (the few rotated characters inside them, such as the long vowel mark, are
// taken upright too: the font's vertical alternates turn them).
constexpr Range kUpright[] = {
    {0x00A7, 0x00A7}, {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x00B1, 0x00B1}, {0x00BC, 0x00BE},
    {0x00D7, 0x00D7}, {0x00F7, 0x00F7},
    {0x1100, 0x11FF},   // Hangul Jamo
    {0x2030, 0x2031}, {0x203B, 0x203C}, {0x2042, 0x2042}, {0x2047, 0x2049}, {0x2051, 0x2051},
    {0x20DD, 0x20E0}, {0x20E2, 0x20E4},
    {0x2100, 0x2101}, {0x2103, 0x2109}, {0x210F, 0x210F}, {0x2113, 0x2114}, {0x2116, 0x2117},
    {0x211E, 0x2123}, {0x2125, 0x2125}, {0x2127, 0x2127}, {0x2129, 0x2129}, {0x212E, 0x212E},
    {0x2135, 0x213F}, {0x2145, 0x214A}, {0x214C, 0x214D}, {0x214F, 0x2189},
    {0x2460, 0x24FF},   // enclosed alphanumerics
    {0x25A0, 0x2619}, {0x2620, 0x2767}, {0x2776, 0x2793},
    {0x2B12, 0x2B2F}, {0x2B50, 0x2B59},
    {0x2E80, 0x2FFF},   // CJK radicals, Kangxi radicals, ideographic description
    {0x3000, 0x30FF},   // CJK symbols and punctuation, Hiragana, Katakana
    {0x3100, 0x4DBF},   // Bopomofo, Hangul compatibility Jamo, Kanbun, CJK strokes, enclosed CJK,
                        // CJK compatibility, CJK extension A
    {0x4DC0, 0x4DFF},   // Yijing hexagrams
    {0x4E00, 0x9FFF},   // CJK unified ideographs
    {0xA000, 0xA4CF},   // Yi
    {0xA960, 0xA97F},   // Hangul Jamo extended A
    {0xAC00, 0xD7FF},   // Hangul syllables, Jamo extended B
    {0xE000, 0xFAFF},   // private use, CJK compatibility ideographs
    {0xFE10, 0xFE1F},   // vertical forms
    {0xFE30, 0xFE4F},   // CJK compatibility forms
    {0xFE50, 0xFE6F},   // small form variants
    {0xFF01, 0xFF60},   // full-width forms
    {0xFFE0, 0xFFE7},
    {0x16FE0, 0x18AFF}, // Tangut and the ideographic symbols around it
    {0x1B000, 0x1B2FF}, // Kana supplement and extensions, Nushu
    {0x1F000, 0x1F1FF}, // game symbols, enclosed alphanumeric supplement
    {0x1F200, 0x1FAFF}, // enclosed ideographic supplement, emoji and pictographs
    {0x20000, 0x3FFFD}, // CJK extensions B and later
};

} // namespace

extern "C" bool text_upright_in_vertical(uint32_t codepoint)
{
    auto it = std::upper_bound(std::begin(kUpright), std::end(kUpright), codepoint,
                               [](uint32_t c, const Range& range) { return c < range.first; });
    return it != std::begin(kUpright) && codepoint <= std::prev(it)->last;
}
