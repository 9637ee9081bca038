// Shaping with a hostile font: a real font whose layout tables (GSUB, GPOS, GDEF), character map,
// outlines, variation tables (fvar, gvar, avar, HVAR) and colour tables (COLR, CPAL) have bytes
// changed, with colour glyphs painted, at axis values read
// from a font-variation-settings text of the input, shaping a text of mixed scripts, marks and joiners in both
// directions, with its bidi levels, and every glyph outlined. Nothing may read out of bounds, run
// unbounded or give an advance that is not a number.
#include "renderer/fonts/colour_glyphs.h"
#include "renderer/fonts/font_variations.h"
#include "renderer/fonts/text_bidi.h"
#include "renderer/fonts/text_shaper.h"

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Fonts of the conformance suite with large layout tables: Arabic joining and mark placement,
// Malayalam reordering, a variable font, a font of colour glyphs (COLR version 1).
const char* const kFonts[] = {
    LUMETRA_ROOT_DIR "/tests/conformance/resvg/fonts/Amiri-Regular.ttf",
    LUMETRA_ROOT_DIR "/tests/conformance/resvg/fonts/NotoSansMalayalam-Regular.ttf",
    LUMETRA_ROOT_DIR "/tests/conformance/resvg/fonts/NotoSans-Regular.ttf",
    LUMETRA_ROOT_DIR "/tests/conformance/resvg/fonts/RobotoFlex.subset.ttf",
    LUMETRA_ROOT_DIR "/tests/conformance/resvg/fonts/NotoColorEmojiCOLR.subset.ttf",
};

std::vector<std::vector<unsigned char>>& Fonts()
{
    static std::vector<std::vector<unsigned char>> fonts = [] {
        std::vector<std::vector<unsigned char>> fonts;
        for (const char* path : kFonts) {
            std::ifstream file(path, std::ios::binary);
            fonts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            FUZZ_CHECK(fonts.back().size() > 12);
        }
        return fonts;
    }();
    return fonts;
}

struct Table {
    uint32_t offset;
    uint32_t length;
};

uint32_t ReadU32(const std::vector<unsigned char>& font, size_t at)
{
    return uint32_t(font[at]) << 24 | uint32_t(font[at + 1]) << 16 | uint32_t(font[at + 2]) << 8 | font[at + 3];
}

// The tables whose bytes the input changes.
std::vector<Table> Targets(const std::vector<unsigned char>& font)
{
    std::vector<Table> tables;
    const uint32_t count = uint32_t(font[4]) << 8 | font[5];
    for (uint32_t i = 0; i < count && 12 + 16 * (i + 1) <= font.size(); ++i) {
        const size_t record = 12 + 16 * i;
        const std::string tag(reinterpret_cast<const char*>(&font[record]), 4);
        const uint32_t offset = ReadU32(font, record + 8);
        const uint32_t length = ReadU32(font, record + 12);
        if ((tag == "GSUB" || tag == "GPOS" || tag == "GDEF" || tag == "cmap" || tag == "glyf" || tag == "loca"
             || tag == "fvar" || tag == "gvar" || tag == "avar" || tag == "HVAR" || tag == "COLR" || tag == "CPAL")
            && length > 0 && offset < font.size() && length <= font.size() - offset)
            tables.push_back({offset, length});
    }
    return tables;
}

// Characters from the scripts the fonts shape, with marks, joiners and bidi controls among them.
uint32_t TakeCharacter(FuzzedDataProvider& data)
{
    static const uint32_t kRanges[][2] = {
        {0x20, 0x7E}, {0x600, 0x6FF}, {0xD00, 0xD7F}, {0x5D0, 0x5EA}, {0x300, 0x36F},
        {0x200B, 0x200F}, {0x202A, 0x202E}, {0xFB50, 0xFDFF}, {0x1F300, 0x1F9FF}, {0, 0x10FFFF},
    };
    const auto& range = kRanges[data.ConsumeIntegralInRange<size_t>(0, std::size(kRanges) - 1)];
    return data.ConsumeIntegralInRange<uint32_t>(range[0], range[1]);
}

void CountGlyph(void* closure, const text_glyph_t* glyph)
{
    auto* glyphs = static_cast<std::vector<text_glyph_t>*>(closure);
    if (glyphs->size() < 4096)
        glyphs->push_back(*glyph);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    std::vector<unsigned char> font = Fonts()[data.ConsumeIntegralInRange<size_t>(0, std::size(kFonts) - 1)];
    const auto tables = Targets(font);
    const int changes = data.ConsumeIntegralInRange(0, 48);
    for (int i = 0; i < changes && !tables.empty(); ++i) {
        const auto& table = tables[data.ConsumeIntegralInRange<size_t>(0, tables.size() - 1)];
        const uint32_t at = table.offset + data.ConsumeIntegralInRange<uint32_t>(0, table.length - 1);
        font[at] = data.ConsumeIntegral<uint8_t>();
    }

    std::vector<uint32_t> text;
    const int length = data.ConsumeIntegralInRange(0, 256);
    for (int i = 0; i < length && data.remaining_bytes() > 0; ++i)
        text.push_back(TakeCharacter(data));
    const bool rtlParagraph = data.ConsumeBool();
    const bool kerning = data.ConsumeBool();

    text_shaper_t* shaper = text_shaper_create(font.data(), static_cast<unsigned int>(font.size()), 0);
    if (!shaper)
        return 0;
    const int n = static_cast<int>(text.size());
    std::vector<uint8_t> levels(text.size() + 1);
    text_bidi_levels(text.data(), n, rtlParagraph ? 1 : 0, levels.data());
    for (int i = 0; i < n; ++i)
        FUZZ_CHECK(levels[i] <= 2);

    const int weight = data.ConsumeIntegralInRange(0, 1000);
    const auto slant = static_cast<plutovg_font_slant_t>(data.ConsumeIntegralInRange(0, 2));
    std::vector<text_variation_t> variations;
    lunasvg::parseFontVariationSettings(data.ConsumeRandomLengthString(256), variations);
    FUZZ_CHECK(variations.size() <= TEXT_MAX_VARIATIONS);
    // Upright in a vertical line, top to bottom with the font's vertical metrics and forms.
    const bool vertical = data.ConsumeBool();
    const bool smallCaps = data.ConsumeBool();
    text_options_t options = {16.f, kerning, rtlParagraph, weight, slant, variations.data(), static_cast<int>(variations.size()),
                              vertical, false, smallCaps};
    plutovg_path_t* path = plutovg_path_create();
    plutovg_surface_t* surface = plutovg_surface_create(48, 48);
    plutovg_canvas_t* canvas = plutovg_canvas_create(surface);
    for (bool rtl : {false, true}) {
        std::vector<text_glyph_t> glyphs;
        const float advance = text_shaper_shape(shaper, nullptr, &options, text.data(), n, 0, n, rtl, 0.f, CountGlyph, &glyphs);
        FUZZ_CHECK(std::isfinite(advance));
        text_colour_glyphs_t* colour = nullptr;
        for (const auto& glyph : glyphs) {
            FUZZ_CHECK(std::isfinite(glyph.x) && std::isfinite(glyph.y));
            text_shaper_glyph_path(shaper, &options, glyph.index, glyph.x, glyph.y, path);
            text_colour_glyphs_add(&colour, &glyph, options.size, glyph.x, 24.f + glyph.y);
        }
        text_colour_glyphs_paint(colour, canvas);
        if (n > 2)
            text_shaper_shape(shaper, nullptr, &options, text.data(), n, 1, n - 1, rtl, 0.f, nullptr, nullptr);
    }
    plutovg_canvas_destroy(canvas);
    plutovg_surface_destroy(surface);
    plutovg_path_destroy(path);
    text_shaper_destroy(shaper);
    return 0;
}
