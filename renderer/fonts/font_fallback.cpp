#include "renderer/fonts/font_fallback.h"

#include "renderer/fonts/text_shaper.h"

#include <hb.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace lunasvg {

namespace {

const char* const latinFamilies[] = {
    "Segoe UI", "Arial", "Tahoma",
    "DejaVu Sans", "Noto Sans", "Liberation Sans", "Arimo", nullptr,
};

const char* const arabicFamilies[] = {
    "Segoe UI", "Arial", "Tahoma",
    "Noto Sans Arabic", "Noto Naskh Arabic", "DejaVu Sans", "FreeSerif", nullptr,
};

const char* const hebrewFamilies[] = {
    "Segoe UI", "Arial", "Tahoma",
    "Noto Sans Hebrew", "DejaVu Sans", "FreeSans", nullptr,
};

const char* const cjkFamilies[] = {
    "Microsoft YaHei", "Yu Gothic", "Malgun Gothic",
    "Noto Sans CJK SC", "Noto Sans CJK JP", "Noto Sans CJK KR", "WenQuanYi Zen Hei", "Droid Sans Fallback", nullptr,
};

const char* const symbolFamilies[] = {
    "Segoe UI Symbol", "Segoe UI Emoji",
    "Noto Color Emoji", "Noto Emoji", "Symbola", "DejaVu Sans", nullptr,
};

// Pictographs drawn as emoji by default: the colour font first, as Windows has it, rather than
// the plain outlines of the symbol font.
const char* const emojiFamilies[] = {
    "Segoe UI Emoji", "Segoe UI Symbol",
    "Noto Color Emoji", "Noto Emoji", "Symbola", "DejaVu Sans", nullptr,
};

// How many characters are remembered, and how many times in a process every installed face is
// searched for a character that none of the named families has: a file of many characters that
// no font draws must not read the fonts folder once for each of them.
constexpr size_t kMaxRemembered = 1 << 16;
constexpr int kMaxSearches = 64;

struct FallbackState {
    std::mutex mutex;
    plutovg_font_face_cache_t* cache = nullptr;
    // By character, weight class and slant (key below).
    std::unordered_map<uint32_t, plutovg_font_face_t*> found;
    int searches = 0;
};

FallbackState& state()
{
    static FallbackState state;
    return state;
}

// A character (21 bits), the weight in hundreds (4 bits) and the slant (2 bits).
uint32_t foundKey(uint32_t codepoint, int weight, plutovg_font_slant_t slant)
{
    const auto hundreds = static_cast<uint32_t>(std::clamp((weight + 50) / 100, 1, 10));
    return (codepoint & 0x1FFFFF) | hundreds << 21 | (static_cast<uint32_t>(slant) & 3) << 25;
}

plutovg_font_face_t* firstWithGlyph(plutovg_font_face_cache_t* cache, const char* const* families, uint32_t codepoint, int weight, plutovg_font_slant_t slant)
{
    for(; *families; ++families) {
        auto face = plutovg_font_face_cache_match(cache, *families, weight, slant);
        if(face && text_shaper_has_glyph(plutovg_font_face_get_shaper(face), codepoint))
            return face;
    }

    return nullptr;
}

plutovg_font_face_t* shaperFallback(uint32_t codepoint, plutovg_font_face_t* face, int weight, plutovg_font_slant_t slant)
{
    return fallbackFontFace(codepoint, face, weight, slant);
}

} // namespace

void setFallbackFontCache(plutovg_font_face_cache_t* cache)
{
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().cache = cache;
        state().found.clear();
    }

    text_set_fallback(shaperFallback);
}

void forgetFallbackFaces()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().found.clear();
}

const char* const* fallbackFamilies(uint32_t codepoint)
{
    if(codepoint >= 0x1F300 && codepoint <= 0x1FAFF)
        return emojiFamilies;
    switch(hb_unicode_script(hb_unicode_funcs_get_default(), codepoint)) {
    case HB_SCRIPT_ARABIC:
    case HB_SCRIPT_SYRIAC:
    case HB_SCRIPT_THAANA:
        return arabicFamilies;
    case HB_SCRIPT_HEBREW:
        return hebrewFamilies;
    case HB_SCRIPT_HAN:
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_HANGUL:
    case HB_SCRIPT_BOPOMOFO:
        return cjkFamilies;
    case HB_SCRIPT_COMMON:
    case HB_SCRIPT_INHERITED:
    case HB_SCRIPT_UNKNOWN:
        return symbolFamilies;
    default:
        return latinFamilies;
    }
}

plutovg_font_face_t* fallbackFontFace(uint32_t codepoint, plutovg_font_face_t* face, int weight, plutovg_font_slant_t slant)
{
    if(codepoint > 0x10FFFF)
        return nullptr;
    if(weight <= 0)
        weight = 400;
    auto& fallback = state();
    std::lock_guard<std::mutex> lock(fallback.mutex);
    if(!fallback.cache)
        return nullptr;
    const auto key = foundKey(codepoint, weight, slant);
    if(auto it = fallback.found.find(key); it != fallback.found.end())
        return it->second;
    auto found = firstWithGlyph(fallback.cache, fallbackFamilies(codepoint), codepoint, weight, slant);
    if(!found && codepoint >= 0x20) {
        if(fallback.searches >= kMaxSearches)
            return nullptr;
        ++fallback.searches;
        found = plutovg_font_face_cache_find_glyph(fallback.cache, codepoint, weight, slant);
    }

    if(fallback.found.size() < kMaxRemembered)
        fallback.found.emplace(key, found);
    return found;
}

} // namespace lunasvg
