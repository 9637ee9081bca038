// Text as the renderer draws it with the Liberation fonts of the test prefix: which face a family
// list comes to, kerning, and the text features of the patched library; paint-order, which shapes
// follow too.
#include "render/raster.h"

#include "renderer/fonts/font_fallback.h"
#include "renderer/fonts/font_variations.h"
#include "renderer/fonts/text_bidi.h"
#include "support/test_support.h"

#include <lunasvg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A rendered drawing's pixels, 0x00BBGGRR, row by row from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const Picture& other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
};

// The columns and rows that hold a pixel darker than light grey; right < left when there is none.
struct InkBox {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool Empty() const { return right < left; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// Draws an SVG of width x height user units, with the given content, at its own size on white.
Picture Draw(const std::string& body, int width = 240, int height = 80)
{
    TempDir dir;
    const std::wstring path = dir.Write(L"text.svg", Svg(std::to_string(width), std::to_string(height), body));
    int fittedWidth = 0;
    int fittedHeight = 0;
    Picture picture;
    HBITMAP bitmap = RenderToDisplayBitmap(path.c_str(), width, height, DisplayOptions(), &fittedWidth, &fittedHeight);
    DibView view;
    if (!bitmap || !ViewDib(bitmap, &view)) {
        ADD_FAILURE() << "no picture for " << body;
        if (bitmap)
            DeleteObject(bitmap);
        return picture;
    }
    picture.width = view.width;
    picture.height = view.height;
    for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x)
            picture.pixels.push_back(view.Pixel(x, y));
    }
    DeleteObject(bitmap);
    return picture;
}

InkBox FindInk(const Picture& picture)
{
    InkBox box{picture.width, picture.height, -1, -1};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t pixel = picture.At(x, y);
            if (GetRValue(pixel) < 160 || GetGValue(pixel) < 160 || GetBValue(pixel) < 160) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

std::string Text(const std::string& attributes, const std::string& content = "Hamburg")
{
    return "<text x='10' y='50' font-size='32' " + attributes + ">" + content + "</text>";
}

struct SameDrawing {
    const char* what;
    std::string drawn;
    std::string expected;
};

void ExpectSameDrawingsOf(int width, int height, const std::vector<SameDrawing>& cases)
{
    for (const SameDrawing& c : cases) {
        const Picture drawn = Draw(c.drawn, width, height);
        EXPECT_FALSE(FindInk(drawn).Empty()) << c.what << ": no text drawn";
        EXPECT_TRUE(drawn == Draw(c.expected, width, height)) << c.what;
    }
}

void ExpectSameDrawings(const std::vector<SameDrawing>& cases)
{
    ExpectSameDrawingsOf(240, 80, cases);
}

TEST(TextFonts, FamilyNotInstalledIsDrawnWithAnInstalledFaceOfItsKind)
{
    // The prefix has neither Arial nor Times New Roman nor Courier New, only Liberation fonts.
    const std::string sans = Text("font-family='Liberation Sans'");
    const std::string serif = Text("font-family='Liberation Serif'");
    const std::string mono = Text("font-family='Liberation Mono'");
    ExpectSameDrawings({
        {"no family", Text(""), sans},
        {"unknown family", Text("font-family='No Such Family'"), sans},
        {"sans-serif", Text("font-family='sans-serif'"), sans},
        {"system-ui", Text("font-family='system-ui'"), sans},
        {"serif", Text("font-family='serif'"), serif},
        {"unknown serif family", Text("font-family='Times, No Such Sans'"), serif},
        {"monospace", Text("font-family='monospace'"), mono},
        {"a generic family of the list before a stand-in", Text("font-family=\"'Courier', serif\""), serif},
        {"first installed of the list", Text("font-family=\"'No Such', 'Liberation Mono', serif\""), mono},
    });
}

TEST(TextFonts, WeightAndStyleChooseTheClosestFace)
{
    const std::string regular = Text("font-family='Liberation Sans'");
    const std::string bold = Text("font-family='Liberation Sans' font-weight='bold'");
    const std::string italic = Text("font-family='Liberation Sans' font-style='italic'");
    ASSERT_FALSE(Draw(regular) == Draw(bold));
    ASSERT_FALSE(Draw(regular) == Draw(italic));
    ExpectSameDrawings({
        {"700", Text("font-family='Liberation Sans' font-weight='700'"), bold},
        {"600 takes the heavier face", Text("font-family='Liberation Sans' font-weight='600'"), bold},
        {"900", Text("font-family='Liberation Sans' font-weight='900'"), bold},
        {"300 takes the lighter, else the next heavier face", Text("font-family='Liberation Sans' font-weight='300'"),
         regular},
        {"500 takes 400 before 700", Text("font-family='Liberation Sans' font-weight='500'"), regular},
        {"bolder than 400", Text("font-family='Liberation Sans' font-weight='bolder'"), bold},
        {"lighter than 800 is 700",
         "<g font-weight='800'>" + Text("font-family='Liberation Sans' font-weight='lighter'") + "</g>", bold},
        {"lighter than 400 is 100",
         "<g font-weight='bold'><g font-weight='normal'>" +
             Text("font-family='Liberation Sans' font-weight='lighter'") + "</g></g>",
         regular},
        {"a weight that is no step of 100 is left out", Text("font-family='Liberation Sans' font-weight='650'"),
         regular},
        {"oblique takes the italic face", Text("font-family='Liberation Sans' font-style='oblique'"), italic},
        {"family names ignore case", Text("font-family='LIBERATION serif, monospace' font-weight='bold'"),
         Text("font-family='Liberation Serif' font-weight='bold'")},
    });
}

TEST(TextFonts, FontShorthandSetsEachPartAndResetsTheRest)
{
    const std::string sans20 = "style='font-size: 20px; font-family: Liberation Sans'";
    ExpectSameDrawings({
        {"size and family, the inherited rest reset",
         "<g style='font: italic bold 60px Liberation Serif'>" + Text("style=\"font: 20px 'Liberation Sans'\"") + "</g>",
         Text(sans20)},
        {"keywords and a line height", Text("style=\"font: italic bold 20px/1.5 'Liberation Sans'\""),
         Text("style='font-style: italic; font-weight: bold; font-size: 20px; font-family: Liberation Sans'")},
        {"a longhand of more weight wins", "<style>#t { font: 20px 'Liberation Sans' }</style>" +
         Text("id='t' style='font-weight: bold'"), Text("style='font-weight: bold; font-size: 20px; font-family: Liberation Sans'")},
        {"without a family it sets nothing", Text("font-family='Liberation Sans' style='font: bold 20px'"),
         Text("font-family='Liberation Sans'")},
    });
}

TEST(TextKerning, PairsOfOneFontAreKernedAcrossRuns)
{
    // Liberation Sans kerns A and V, V and A, closer together.
    const std::string font = "font-family='Liberation Sans' ";
    const InkBox kerned = FindInk(Draw(Text(font, "AVAVAV")));
    const InkBox unkerned = FindInk(Draw(Text(font + "font-kerning='none'", "AVAVAV")));
    ASSERT_FALSE(kerned.Empty());
    EXPECT_LE(kerned.Width(), unkerned.Width() - 8);

    // A tspan boundary or a dx moves the following run by the pair's kerning, as if the text
    // were drawn at once.
    EXPECT_EQ(FindInk(Draw(Text(font, "AV<tspan>A</tspan>V<tspan fill='black'>AV</tspan>"))).Width(), kerned.Width());
    EXPECT_EQ(FindInk(Draw(Text(font + "dx='0 1 1 1 1 1'", "AVAVAV"))).Width(), kerned.Width() + 5);

    ExpectSameDrawings({
        {"kerning length", Text(font + "kerning='0'", "AVAVAV"), Text(font + "font-kerning='none'", "AVAVAV")},
        {"font-kerning in style", Text(font + "style='font-kerning: none'", "AVAVAV"),
         Text(font + "font-kerning='none'", "AVAVAV")},
        // An absolute position begins a new chunk: V is not kerned against the A before it.
        {"absolute x", Text(font + "x='10 40'", "AV"), Text(font + "x='10 40' font-kerning='none'", "AV")},
    });
}

// Bidi levels by the implicit rules, one digit a character.
TEST(TextBidi, LevelsFollowTheStrongCharactersAroundThem)
{
    struct Case {
        const char* what;
        std::u32string text;
        uint8_t base;
        const char* levels;
    } cases[] = {
        {"Latin", U"abc", 0, "000"},
        {"Hebrew", U"\u05D0\u05D1\u05D2", 0, "111"},
        {"Hebrew among Latin, the spaces between them left to right", U"ab \u05D0\u05D1 cd", 0, "00011000"},
        {"numbers after Hebrew sit above it", U"\u05D0\u05D1 12", 0, "11122"},
        {"numbers after Arabic are Arabic numbers", U"\u0627\u0644 12", 0, "11122"},
        {"a mark takes the level of its letter", U"\u05D0\u05B7b", 0, "110"},
        {"brackets between Latin and Hebrew", U"a (\u05D0) b", 0, "0001000"},
        {"Latin in a right-to-left paragraph", U"abc", 1, "222"},
        {"neutrals at the ends of a right-to-left paragraph", U" \u05D0 a ", 1, "11121"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> levels(c.text.size());
        text_bidi_levels(reinterpret_cast<const uint32_t*>(c.text.data()), static_cast<int>(c.text.size()), c.base,
                         levels.data());
        std::string digits;
        for (uint8_t level : levels)
            digits += static_cast<char>('0' + level);
        EXPECT_EQ(digits, c.levels) << c.what;
    }
}

// Amiri, an Arabic face of the conformance suite, added to the installed fonts of this process.
void AddArabicFace()
{
    const std::wstring path = FixturePath(L"..\\conformance\\resvg\\fonts\\Amiri-Regular.ttf");
    ASSERT_TRUE(lunasvg_add_font_face_from_file("Amiri", false, false, std::string(path.begin(), path.end()).c_str()));
}

TEST(TextShaping, CharactersTheFaceLacksAreDrawnWithAFaceThatHasThem)
{
    // Beirut, in Arabic letters, which the Liberation fonts lack.
    const std::string beirut = "\xd8\xa8\xd9\x8a\xd8\xb1\xd9\x88\xd8\xaa";
    const Picture boxes = Draw(Text("font-family='Liberation Sans'", beirut));
    AddArabicFace();
    const Picture arabic = Draw(Text("font-family='Amiri'", beirut));
    ASSERT_FALSE(FindInk(arabic).Empty());
    EXPECT_FALSE(arabic == boxes);
    ExpectSameDrawings({
        {"fallback for the Arabic", Text("font-family='Liberation Sans'", beirut), Text("font-family='Amiri'", beirut)},
        // Latin stays in its own face around the Arabic run, which keeps its joining.
        {"a run inside Latin text", Text("font-family='Liberation Sans'", "x" + beirut),
         Text("font-family='Liberation Sans'", "x<tspan font-family='Amiri'>" + beirut + "</tspan>")},
    });
}

TEST(TextShaping, ArabicLettersAreJoinedAndPutRightToLeft)
{
    AddArabicFace();
    const std::string font = "font-family='Amiri' ";
    const std::string ba = "\xd8\xa8";
    const std::string ya = "\xd9\x8a";
    const std::string zwnj = "\xe2\x80\x8c";
    const InkBox joined = FindInk(Draw(Text(font, ba + ya + ba)));
    const InkBox apart = FindInk(Draw(Text(font, ba + zwnj + ya + zwnj + ba)));
    ASSERT_FALSE(joined.Empty());
    // Joined forms are narrower than the isolated ones a non-joiner asks for.
    EXPECT_LT(joined.Width(), apart.Width());
    // Right to left: the first letter on the right, as two runs drawn apart in the other order
    // put it, and Latin after it to its right.
    const std::string alef = "\xd7\x90";
    const std::string bet = "\xd7\x91";
    const std::string sans = "font-family='Liberation Sans' ";
    ExpectSameDrawings({
        {"Hebrew", Text(sans, alef + bet), Text(sans, "<tspan>" + bet + "</tspan><tspan>" + alef + "</tspan>")},
        {"Hebrew then Latin", Text(sans, alef + bet + "xy"), Text(sans, "<tspan>" + bet + "</tspan><tspan>" + alef + "</tspan>xy")},
        // An override puts every character in the text's direction, also in a tspan within it.
        {"bidi-override", Text(sans + "direction='rtl' unicode-bidi='bidi-override'", "Hamburg"),
         Text(sans + "direction='rtl'", "grubmaH")},
        {"override within", Text(sans + "direction='rtl' style='unicode-bidi: isolate-override'", "<tspan>xy</tspan>"),
         Text(sans + "direction='rtl'", "yx")},
    });
}

TEST(TextShaping, VariableFontIsDrawnAtTheWeightAskedFor)
{
    // Roboto Flex, a variable font of the conformance suite with a weight axis from 100 to 1000.
    const std::wstring path = FixturePath(L"..\\conformance\\resvg\\fonts\\RobotoFlex.subset.ttf");
    ASSERT_TRUE(lunasvg_add_font_face_from_file("Roboto Flex", false, false, std::string(path.begin(), path.end()).c_str()));
    const std::string font = "font-family='Roboto Flex' ";
    const Picture light = Draw(Text(font + "font-weight='300'", "Bold"));
    const Picture bold = Draw(Text(font + "font-weight='700'", "Bold"));
    ASSERT_FALSE(FindInk(light).Empty());
    EXPECT_FALSE(light == bold);
    // Heavier strokes, wider letters.
    EXPECT_LT(FindInk(light).Width(), FindInk(bold).Width());
    ExpectSameDrawings({{"bold is 700", Text(font + "font-weight='bold'", "Bold"), Text(font + "font-weight='700'", "Bold")}});
}

void AddVariableFace()
{
    const std::wstring path = FixturePath(L"..\\conformance\\resvg\\fonts\\RobotoFlex.subset.ttf");
    ASSERT_TRUE(lunasvg_add_font_face_from_file("Roboto Flex", false, false, std::string(path.begin(), path.end()).c_str()));
}

TEST(TextVariations, SettingsReadAsCssHasThem)
{
    const uint32_t wght = 'w' << 24 | 'g' << 16 | 'h' << 8 | 't';
    const uint32_t wdth = 'w' << 24 | 'd' << 16 | 't' << 8 | 'h';
    struct Case {
        const char* input;
        bool valid;
        std::vector<std::pair<uint32_t, float>> settings;
    };
    const Case cases[] = {
        {"normal", true, {}},
        {" 'wght' 700 ", true, {{wght, 700.f}}},
        {"\"wght\" 700,'wdth' 75.5", true, {{wght, 700.f}, {wdth, 75.5f}}},
        {"'wght' 100, 'wdth' 50, 'wght' +8e2", true, {{wght, 800.f}, {wdth, 50.f}}},
        {"'wgh' 700", false, {}},
        {"'wght'", false, {}},
        {"'wght' 700,", false, {}},
        {"'wght' 700 'wdth' 75", false, {}},
        {"wght 700", false, {}},
        {"'wght' 7px", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<text_variation_t> settings{{wdth, 1.f}};
        EXPECT_EQ(lunasvg::parseFontVariationSettings(c.input, settings), c.valid) << c.input;
        if (!c.valid) {
            EXPECT_EQ(settings.size(), 1u) << c.input << ": what was there stays";
            continue;
        }
        ASSERT_EQ(settings.size(), c.settings.size()) << c.input;
        for (size_t i = 0; i < settings.size(); ++i) {
            EXPECT_EQ(settings[i].tag, c.settings[i].first) << c.input;
            EXPECT_EQ(settings[i].value, c.settings[i].second) << c.input;
        }
    }
    // A million settings of distinct axes keep the first ones only.
    std::string many;
    for (int i = 0; i < 1000000; ++i)
        many += "'" + std::string(1, static_cast<char>('A' + i % 26)) + std::string(1, static_cast<char>('A' + i / 26 % 26)) +
                std::string(1, static_cast<char>('A' + i / 676 % 26)) + std::string(1, static_cast<char>('A' + i / 17576 % 26)) + "' 1,";
    many += "'wght' 1";
    std::vector<text_variation_t> settings;
    EXPECT_TRUE(lunasvg::parseFontVariationSettings(many, settings));
    EXPECT_EQ(settings.size(), static_cast<size_t>(TEXT_MAX_VARIATIONS));
}

TEST(TextVariations, VariableFontIsDrawnAtTheAxisValuesAskedFor)
{
    AddVariableFace();
    const std::string font = "font-family='Roboto Flex' ";
    const InkBox plain = FindInk(Draw(Text(font, "Narrow")));
    const InkBox narrow = FindInk(Draw(Text(font + "style=\"font-variation-settings: 'wdth' 25\"", "Narrow")));
    ASSERT_FALSE(narrow.Empty());
    EXPECT_LT(narrow.Width() * 10, plain.Width() * 9);
    EXPECT_FALSE(Draw(Text(font + "font-style='oblique'", "Slant")) == Draw(Text(font, "Slant")));
    ExpectSameDrawings({
        {"wght as font-weight", Text(font + "style=\"font-variation-settings: 'wght' 700\"", "Bold"),
         Text(font + "font-weight='700'", "Bold")},
        {"settings over font-weight", Text(font + "font-weight='bold' style=\"font-variation-settings: 'wght' 100\"", "Thin"),
         Text(font + "font-weight='100'", "Thin")},
        {"oblique is a slant of 14 degrees, as far as the axis goes",
         Text(font + "font-style='oblique'", "Slant"), Text(font + "style=\"font-variation-settings: 'slnt' -10\"", "Slant")},
        {"inherited, a later declaration that does not parse dropped",
         "<g style=\"font-variation-settings: 'wdth' 25\">" + Text(font + "style=\"font-variation-settings: 'wdth' 25; font-variation-settings: 'wdth'\"", "Narrow") + "</g>",
         Text(font + "style=\"font-variation-settings: 'wdth' 25\"", "Narrow")},
    });
}

TEST(TextShaping, EmojiFallBackToTheColourFontFirst)
{
    const struct {
        uint32_t codepoint;
        const char* first;
    } cases[] = {{0x1F600, "Segoe UI Emoji"}, {0x1F436, "Segoe UI Emoji"}, {0x2605, "Segoe UI Symbol"}, {0x5D0, "Segoe UI"}};
    for (const auto& c : cases)
        EXPECT_STREQ(lunasvg::fallbackFamilies(c.codepoint)[0], c.first) << std::hex << c.codepoint;
}

TEST(TextShaping, FallbackTakesTheWeightAskedFor)
{
    // Cyrillic, which the suite's subset of Roboto Flex lacks: it is drawn with the first fallback
    // family installed, Noto Sans, in its bold face for a bold text.
    AddVariableFace();
    for (const auto& [file, bold] : {std::pair{L"NotoSans-Regular.ttf", false}, std::pair{L"NotoSans-Bold.ttf", true}}) {
        const std::wstring path = FixturePath(std::wstring(L"..\\conformance\\resvg\\fonts\\") + file);
        ASSERT_TRUE(lunasvg_add_font_face_from_file("Noto Sans", bold, false, std::string(path.begin(), path.end()).c_str()));
    }
    const std::string moscow = "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0";
    ExpectSameDrawings({
        {"regular", Text("font-family='Roboto Flex'", moscow), Text("font-family='Noto Sans'", moscow)},
        {"bold", Text("font-family='Roboto Flex' font-weight='bold'", moscow), Text("font-family='Noto Sans' font-weight='bold'", moscow)},
    });
    EXPECT_FALSE(Draw(Text("font-family='Roboto Flex' font-weight='bold'", moscow)) == Draw(Text("font-family='Roboto Flex'", moscow)));
}

TEST(TextShaping, SmallCapsAreTheFontsOwn)
{
    const std::wstring path = FixturePath(L"..\\conformance\\resvg\\fonts\\NotoSans-Regular.ttf");
    ASSERT_TRUE(lunasvg_add_font_face_from_file("Noto Sans", false, false, std::string(path.begin(), path.end()).c_str()));
    const std::string font = "font-family='Noto Sans' ";
    const std::string smallCaps = font + "font-variant='small-caps'";
    // Lower-case letters with ascenders come down to the small capitals' height.
    const InkBox normal = FindInk(Draw(Text(font, "hdlk")));
    const InkBox small = FindInk(Draw(Text(smallCaps, "hdlk")));
    ASSERT_FALSE(normal.Empty());
    EXPECT_GT(small.top, normal.top + 4);
    EXPECT_EQ(small.bottom, normal.bottom);
    ExpectSameDrawings({
        {"capitals stay", Text(smallCaps, "HDLK"), Text(font, "HDLK")},
        {"inherited", "<g font-variant='small-caps'>" + Text(font, "hdlk") + "</g>", Text(smallCaps, "hdlk")},
        {"inherit", "<g font-variant='small-caps'>" + Text(font + "font-variant='inherit'", "hdlk") + "</g>",
         Text(smallCaps, "hdlk")},
        {"font-variant-caps in a style", Text(font + "style='font-variant-caps: small-caps'", "hdlk"), Text(smallCaps, "hdlk")},
    });
}

// Pixels whose channels differ by more than a grey's, as only a coloured drawing has.
int ColouredPixels(const Picture& picture)
{
    int count = 0;
    for (uint32_t pixel : picture.pixels) {
        const int r = GetRValue(pixel), g = GetGValue(pixel), b = GetBValue(pixel);
        if (std::max({r, g, b}) - std::min({r, g, b}) > 60)
            ++count;
    }
    return count;
}

// Big-endian numbers, as font tables hold them.
struct FontBytes {
    std::string bytes;
    FontBytes& U16(int value)
    {
        bytes += static_cast<char>((value >> 8) & 0xFF);
        bytes += static_cast<char>(value & 0xFF);
        return *this;
    }
    FontBytes& U32(uint32_t value) { return U16(static_cast<int>(value >> 16)).U16(static_cast<int>(value & 0xFFFF)); }
};

// A rectangle as a simple TrueType glyph: one contour of four points on the curve.
std::string Rectangle(int left, int right, int top)
{
    FontBytes g;
    g.U16(1).U16(left).U16(0).U16(right).U16(top).U16(3).U16(0);
    g.bytes += std::string(4, '\x01');
    g.U16(left).U16(right - left).U16(0).U16(left - right); // x deltas
    g.U16(0).U16(0).U16(top).U16(0);                          // y deltas
    return g.bytes;
}

// A font of one colour glyph, for 'A': a square of 1000 units whose COLR (version 0) layers are
// its left half in the palette's red and its right half in the foreground colour.
std::string ColourLayerFont()
{
    const std::string glyphs[] = {"", Rectangle(0, 1000, 1000), Rectangle(0, 500, 1000), Rectangle(500, 1000, 1000)};
    FontBytes glyf, loca;
    for (const std::string& glyph : glyphs) {
        loca.U16(static_cast<int>(glyf.bytes.size() / 2));
        glyf.bytes += glyph;
    }
    loca.U16(static_cast<int>(glyf.bytes.size() / 2));
    FontBytes head, hhea, maxp, hmtx, cmap, colr, cpal;
    head.U32(0x10000).U32(0x10000).U32(0).U32(0x5F0F3CF5).U16(0).U16(1000).U32(0).U32(0).U32(0).U32(0);
    head.U16(0).U16(0).U16(1000).U16(1000).U16(0).U16(8).U16(2).U16(0).U16(0);
    hhea.U32(0x10000).U16(1000).U16(0).U16(0).U16(1000).U16(0).U16(0).U16(1000).U16(1).U16(0).U16(0);
    hhea.U16(0).U16(0).U16(0).U16(0).U16(0).U16(4);
    maxp.U32(0x5000).U16(4);
    // Each glyph's left side bearing is its left edge, as the outlines are placed by it.
    for (int left : {0, 0, 0, 500})
        hmtx.U16(1000).U16(left);
    cmap.U16(0).U16(1).U16(3).U16(1).U32(12);
    cmap.U16(4).U16(32).U16(0).U16(4).U16(4).U16(1).U16(0);
    cmap.U16(0x41).U16(0xFFFF).U16(0).U16(0x41).U16(0xFFFF).U16(1 - 0x41).U16(1).U16(0).U16(0);
    colr.U16(0).U16(1).U32(14).U32(20).U16(2);
    colr.U16(1).U16(0).U16(2);
    colr.U16(2).U16(0).U16(3).U16(0xFFFF);
    cpal.U16(0).U16(1).U16(1).U16(1).U32(14).U16(0);
    cpal.bytes += std::string("\x00\x00\xff\xff", 4);
    const std::pair<const char*, std::string> tables[] = {
        {"COLR", colr.bytes}, {"CPAL", cpal.bytes}, {"cmap", cmap.bytes}, {"glyf", glyf.bytes}, {"head", head.bytes},
        {"hhea", hhea.bytes}, {"hmtx", hmtx.bytes}, {"loca", loca.bytes}, {"maxp", maxp.bytes},
    };
    FontBytes font;
    font.U32(0x10000).U16(9).U16(128).U16(3).U16(16);
    std::string data;
    uint32_t offset = 12 + 16 * 9;
    for (const auto& [tag, bytes] : tables) {
        font.bytes += tag;
        font.U32(0).U32(offset).U32(static_cast<uint32_t>(bytes.size()));
        std::string padded = bytes + std::string((4 - bytes.size() % 4) % 4, '\0');
        data += padded;
        offset += static_cast<uint32_t>(padded.size());
    }
    return font.bytes + data;
}

TEST(TextColourGlyphs, PaletteEntriesAndTheForegroundColour)
{
    TempDir dir;
    const std::wstring path = dir.Write(L"layers.ttf", ColourLayerFont());
    ASSERT_TRUE(lunasvg_add_font_face_from_file("Layers", false, false, std::string(path.begin(), path.end()).c_str()));
    // The square's halves: red from the palette, the text's blue as the foreground.
    const Picture picture = Draw("<text x='10' y='70' font-family='Layers' font-size='60' fill='#0000ff'>A</text>", 80, 80);
    EXPECT_EQ(picture.At(25, 40), RGB(255, 0, 0));
    EXPECT_EQ(picture.At(55, 40), RGB(0, 0, 255));
}

TEST(TextColourGlyphs, LayersArePaintedInTheirColours)
{
    // The suite's subset of a COLR (version 1) emoji font: a dog, a bee, a moon and a party face.
    const std::wstring path = FixturePath(L"..\\conformance\\resvg\\fonts\\NotoColorEmojiCOLR.subset.ttf");
    ASSERT_TRUE(lunasvg_add_font_face_from_file("Noto Color Emoji COLR", false, false, std::string(path.begin(), path.end()).c_str()));
    const std::string emoji = "\xf0\x9f\x90\xb6\xf0\x9f\x90\x9d\xf0\x9f\x8c\x93\xf0\x9f\xa5\xb3";
    const std::string font = "font-family='Noto Color Emoji COLR' ";
    const Picture black = Draw(Text(font, emoji));
    EXPECT_GT(ColouredPixels(black), 500);
    // The text's fill does not tint the layers; its opacity is theirs.
    EXPECT_TRUE(Draw(Text(font + "fill='green'", emoji)) == black);
    EXPECT_TRUE(FindInk(Draw(Text(font + "fill-opacity='0'", emoji))).Empty());
    // Drawn beside plain text, in the same run of fallback.
    const Picture mixed = Draw(Text("font-family='Liberation Sans'", "ab" + emoji));
    EXPECT_GT(ColouredPixels(mixed), 500);
}

// Vertical lines: in Latin, which lies sideways down the line, and in Japanese (M+ 1p, a face of
// the conformance suite with vertical metrics), which stands upright.
std::string Vertical(const std::string& attributes, const std::string& content = "Hamburg")
{
    return "<text x='120' y='120' font-family='Liberation Sans' font-size='32' writing-mode='tb' " + attributes + ">" +
           content + "</text>";
}

TEST(TextVertical, LinesRunDownTheirAnchor)
{
    const InkBox start = FindInk(Draw(Vertical(""), 240, 240));
    ASSERT_FALSE(start.Empty());
    EXPECT_GT(start.Height(), 2 * start.Width());
    EXPECT_GE(start.top, 120);
    // The middle of the line is at its y: the line is as long as its letters' advances.
    const InkBox middle = FindInk(Draw(Vertical("text-anchor='middle'"), 240, 240));
    EXPECT_NEAR((middle.top + middle.bottom) / 2.0, 120, 3);
    // Stretched down the line by textLength, the letters keep their thickness across it.
    const InkBox stretched =
        FindInk(Draw(Vertical("textLength='200' lengthAdjust='spacingAndGlyphs' y='20'"), 240, 240));
    EXPECT_NEAR(stretched.Height(), 200, 10);
    EXPECT_NEAR(stretched.Width(), start.Width(), 1);
    ExpectSameDrawingsOf(240, 240,
                         {
                             // The line starts at its top whatever the direction of its characters.
                             {"direction", Vertical("direction='rtl'"), Vertical("")},
                             // The line is centred on its x; the baselines of horizontal text do not move it.
                             {"alignment-baseline", Vertical("alignment-baseline='hanging'"), Vertical("")},
                         });
}

TEST(TextVertical, IdeographsStandUpright)
{
    const std::wstring path = FixturePath(L"..\\conformance\\resvg\\fonts\\MPLUS1p-Regular.ttf");
    ASSERT_TRUE(lunasvg_add_font_face_from_file("Mplus 1p", false, false, std::string(path.begin(), path.end()).c_str()));
    const std::string font = "font-family='Mplus 1p' ";
    // Japan, in two ideographs a font size each, one above the other, centred on the line.
    const std::string nihon = "\xe6\x97\xa5\xe6\x9c\xac";
    const InkBox upright = FindInk(Draw(Vertical(font, nihon), 240, 240));
    ASSERT_FALSE(upright.Empty());
    EXPECT_NEAR(upright.Height(), 64, 8);
    EXPECT_NEAR((upright.left + upright.right) / 2.0, 120, 2);
    ExpectSameDrawingsOf(240, 240,
                         {
                             {"mixed stands them upright", Vertical(font, nihon),
                              Vertical(font + "text-orientation='upright'", nihon)},
                             // Latin after them lies sideways below them, as it does on its own.
                             {"sideways Latin", Vertical(font, nihon + "<tspan x='60' y='20'>Ham</tspan>"),
                              Vertical(font, nihon + "<tspan x='60' y='20' text-orientation='sideways'>Ham</tspan>")},
                         });
    EXPECT_FALSE(Draw(Vertical(font + "text-orientation='sideways'", nihon), 240, 240) == Draw(Vertical(font, nihon), 240, 240));
}

std::string OnPath(const std::string& path, const std::string& textPathAttributes, const std::string& content)
{
    return "<defs><path id='p' d='" + path + "'/><g id='g'/></defs>" +
           "<text font-family='Liberation Sans' font-size='32'><textPath " + textPathAttributes + ">" + content +
           "</textPath></text>";
}

TEST(TextPath, CharactersAreLaidAlongTheShapeNamed)
{
    // Along a straight path the text stands as it would on that baseline.
    const InkBox line = FindInk(Draw(Text("font-family='Liberation Sans'", "Hamburg")));
    const InkBox alongLine = FindInk(Draw(OnPath("M 10 50 L 230 50", "href='#p'", "Hamburg")));
    ASSERT_FALSE(line.Empty());
    EXPECT_NEAR(alongLine.left, line.left, 1);
    EXPECT_NEAR(alongLine.right, line.right, 1);
    EXPECT_NEAR(alongLine.top, line.top, 1);
    EXPECT_NEAR(alongLine.bottom, line.bottom, 1);

    // Down a vertical path the word lies turned a quarter clockwise, its letters rising to the right
    // of the path (descenders cross it), beginning at its start.
    const InkBox down = FindInk(Draw(OnPath("M 200 5 L 200 235", "href='#p'", "Hamburg"), 240, 240));
    EXPECT_GT(down.Height(), 2 * down.Width());
    EXPECT_GE(down.top, 5);
    EXPECT_GE(down.left, 200 - 10);
    EXPECT_LE(down.right, 200 + 32);
    EXPECT_GE(down.right, 200 + 16);

    // startOffset moves the text along the path, by a length or a share of the path's length.
    const InkBox offset = FindInk(Draw(OnPath("M 10 50 L 230 50", "href='#p' startOffset='20'", "Hamburg")));
    EXPECT_NEAR(offset.left, line.left + 20, 1);
    EXPECT_EQ(FindInk(Draw(OnPath("M 10 50 L 210 50", "href='#p' startOffset='10%'", "Hamburg"))).left, offset.left);

    // Characters whose middle lies beyond the end of the path are left out.
    const InkBox shortPath = FindInk(Draw(OnPath("M 10 50 L 60 50", "href='#p'", "Hamburg")));
    EXPECT_LT(shortPath.right, 60 + 16);
    EXPECT_LT(shortPath.Width(), line.Width() / 2);
}

TEST(TextPath, NothingIsDrawnWithoutAShape)
{
    for (const std::string& attributes : {std::string(""), std::string("href='#g'"), std::string("href='#none'")}) {
        EXPECT_TRUE(FindInk(Draw(OnPath("M 10 50 L 230 50", attributes, "Hamburg"))).Empty()) << attributes;
    }
}

TEST(TextLayout, CollapsedSpaceAtTheEndIsNotAligned)
{
    const std::string anchored = "font-family='Liberation Sans' x='230' text-anchor='end'";
    const Picture bare = Draw(Text(anchored, "Hamburg"));
    ExpectSameDrawings({
        {"line break and indent before the end", Text(anchored, "\n    Hamburg\n  "), Text(anchored, "Hamburg")},
        {"space in a tspan at the end", Text(anchored, "Hamburg<tspan> </tspan>"), Text(anchored, "Hamburg")},
    });
    // Preserved, the space keeps its place and moves the word to the left.
    EXPECT_LT(FindInk(Draw(Text(anchored + " xml:space='preserve'", "Hamburg "))).right, FindInk(bare).right - 4);
}

TEST(TextLayout, LinkInsideTextIsLaidOutAsATspan)
{
    const std::string font = "font-family='Liberation Sans'";
    ExpectSameDrawings({
        {"words of a link", Text(font, "Ham<a href='#x'>burg</a>"), Text(font, "Ham<tspan>burg</tspan>")},
        {"a link's style, white space and children", Text(font, "Ham <a fill='red'>\n <tspan>bu</tspan>rg </a> x"),
         Text(font, "Ham <tspan fill='red'>\n <tspan>bu</tspan>rg </tspan> x")},
    });
}

TEST(TextLayout, BaselineShiftFollowsTheFontAndTheNesting)
{
    // Liberation Sans raises superscripts by 977 and lowers subscripts by 283 of its 2048 units.
    const std::string font = "font-family='Liberation Sans'";
    auto low = [&](const std::string& content) {
        return "<text x='10' y='90' font-size='32' " + font + ">" + content + "</text>";
    };
    const int top = FindInk(Draw(low("H"), 240, 120)).top;
    const struct {
        const char* content;
        double raised;
    } cases[] = {
        {"<tspan baseline-shift='super'>H</tspan>", 32.0 * 977 / 2048},
        {"<tspan baseline-shift='sub'>H</tspan>", -32.0 * 283 / 2048},
        {"<tspan baseline-shift='super'><tspan baseline-shift='super'>H</tspan></tspan>", 2 * 32.0 * 977 / 2048},
        {"<tspan baseline-shift='super'><tspan baseline-shift='inherit'>H</tspan></tspan>", 2 * 32.0 * 977 / 2048},
        {"<tspan baseline-shift='10'><tspan baseline-shift='-25%'>H</tspan></tspan>", 10 - 8},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(top - FindInk(Draw(low(c.content), 240, 120)).top, c.raised, 1.0) << c.content;

    // On the text element it has no baseline to shift from.
    EXPECT_TRUE(Draw(Text(font + " baseline-shift='super'")) == Draw(Text(font)));
}

TEST(TextDecoration, LinesArePaintedByTheElementThatAsksForThem)
{
    // Liberation Sans: underline 67 units below the baseline, 150 thick; strike-through 530
    // above it, 102 thick; 2048 units to the em. The text's baseline is at y 50, 32 units high.
    const std::string font = "font-family='Liberation Sans' font-size='32'";
    const int underline = 50 + 67 * 32 / 2048;
    const int strikeout = static_cast<int>(50 - 530.0 * 32 / 2048);
    const Picture underlined = Draw("<g text-decoration='underline'><text x='10' y='50' fill='#00ff00' " + font +
                                    "><tspan fill='#0000ff'>Hamburg</tspan></text></g>");
    const InkBox word = FindInk(Draw("<text x='10' y='50' " + font + ">Hamburg</text>"));
    for (int x = word.left + 2; x < word.left + word.Width() / 2; x += 7)
        EXPECT_EQ(underlined.At(x, underline), RGB(0, 255, 0)) << x;

    // The line through is drawn over the glyphs, here in the colour of the tspan that asks for it.
    const Picture struck = Draw("<text x='10' y='50' " + font +
                                "><tspan fill='#ff0000' text-decoration='line-through'>I<tspan "
                                "fill='#0000ff'>I</tspan></tspan></text>");
    const InkBox stems = FindInk(Draw("<text x='10' y='50' " + font + ">II</text>"));
    EXPECT_EQ(struck.At(stems.right - 1, strikeout), RGB(255, 0, 0));
    EXPECT_EQ(struck.At(stems.right - 1, strikeout + 6), RGB(0, 0, 255));

    // Lines set apart by commas are no valid value.
    EXPECT_TRUE(Draw(Text("font-family='Liberation Sans' text-decoration='underline,overline'")) ==
                Draw(Text("font-family='Liberation Sans'")));
}

TEST(PaintOrder, StrokeFirstLeavesTheFillWhole)
{
    // A stroke wider than the letters covers their fill unless it is painted first, also the
    // stroke of a following tspan.
    const std::string font = "font-family='Liberation Sans' font-size='32' fill='#0000ff' stroke='#ff0000' "
                             "stroke-width='14'";
    const InkBox stems = FindInk(Draw("<text x='10' y='50' font-family='Liberation Sans' font-size='32'>II</text>"));
    const int firstStem = stems.left + 1;
    const int y = 40;
    EXPECT_EQ(Draw("<text x='10' y='50' " + font + ">I<tspan>I</tspan></text>").At(firstStem, y), RGB(255, 0, 0));
    for (const std::string& text :
         {"<text x='10' y='50' paint-order='stroke' " + font + ">I<tspan>I</tspan></text>",
          "<g paint-order='stroke markers'><text x='10' y='50' " + font + ">I<tspan>I</tspan></text></g>",
          "<text x='10' y='50' " + font + " style='paint-order: stroke'>II</text>"}) {
        EXPECT_EQ(Draw(text).At(firstStem, y), RGB(0, 0, 255)) << text;
    }
    // A layer named twice makes no valid value.
    EXPECT_EQ(Draw("<text x='10' y='50' paint-order='stroke stroke' " + font + ">II</text>").At(firstStem, y),
              RGB(255, 0, 0));

    // Shapes: the inner half of the stroke lies under the fill.
    const std::string rect = "<rect x='40' y='20' width='100' height='40' fill='#0000ff' stroke='#ff0000' "
                             "stroke-width='10' ";
    EXPECT_EQ(Draw(rect + "/>").At(42, 40), RGB(255, 0, 0));
    EXPECT_EQ(Draw(rect + "paint-order='stroke'/>").At(42, 40), RGB(0, 0, 255));
    EXPECT_EQ(Draw(rect + "paint-order='stroke'/>").At(37, 40), RGB(255, 0, 0));
}

TEST(TextLayout, TrefDrawsTheTextOfTheElementItNames)
{
    const std::string defs = "<defs><text id='t'>Ham<tspan fill='red'>burg</tspan></text><g id='g'/></defs>";
    const std::string font = "font-family='Liberation Sans'";
    ExpectSameDrawings({
        {"tref", defs + Text(font, "<tref href='#t'/>"), Text(font, "Hamburg")},
        {"tref with a position", defs + Text(font, "x<tref x='120' href='#t'/>"),
         Text(font, "x<tspan x='120'>Hamburg</tspan>")},
    });
    EXPECT_TRUE(FindInk(Draw(defs + Text(font, "<tref href='#g'/><tref href='#none'/>"))).Empty());
}

} // namespace
