// The zoom label's text, fading and place.
#include "viewer/label_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Turns the label's middle dot and multiplication sign into <dot> and <x>, and narrows every other
// character to one byte, so both sides compare as std::string and a mismatch prints readably.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c == L'\u00B7' ? std::string("<dot>") : c == L'\u00D7' ? std::string("<x>") : std::string(1, char(c));
    return out;
}

TEST(ZoomLabel, TextIsPercentOfNaturalSizeAndNaturalSize)
{
    struct Case {
        const char* name;
        // The bitmap is the rendering on screen. Its longer side over the same natural side gives
        // the percentage: 33 x 100 against 333 x 1000 gives 100 / 1000 = 10 %, where the short
        // side would give 9.9.
        int bitmapWidth, bitmapHeight;
        float naturalWidth, naturalHeight;
        // Below ten the percentage keeps one decimal, and below one it keeps two, judged after
        // rounding: 199 / 2000 = 9.95 rounds to 10 and takes the whole form. The text is empty
        // when a natural side is zero or not a number, or when there is no bitmap.
        const wchar_t* text;
    } cases[] = {
        {"zoomed in", 1800, 1200, 1200, 800, L"150 % \u00B7 1200 \u00D7 800"},
        {"actual size", 1200, 800, 1200, 800, L"100 % \u00B7 1200 \u00D7 800"},
        // Fractional sides: 100 % renders their whole pixels, and the label names those.
        {"fractional natural size", 595, 841, 595.28f, 841.89f, L"100 % \u00B7 595 \u00D7 841"},
        // The longer side gives the percentage: the shorter one loses more to truncation.
        {"tall drawing", 33, 100, 333, 1000, L"10 % \u00B7 333 \u00D7 1000"},
        // At the largest rendering a larger drawing shows what the cap allows, and says so.
        {"beyond the cap", 8192, 4915, 20000, 12000, L"41 % \u00B7 20000 \u00D7 12000"},
        {"rounds up to ten", 199, 100, 2000, 1000, L"10 % \u00B7 2000 \u00D7 1000"},
        {"one decimal below ten", 99, 50, 1000, 500, L"9.9 % \u00B7 1000 \u00D7 500"},
        {"one percent", 10, 10, 1000, 1000, L"1.0 % \u00B7 1000 \u00D7 1000"},
        {"two decimals below one", 5, 5, 1000, 1000, L"0.50 % \u00B7 1000 \u00D7 1000"},
        {"eight times a small icon", 128, 128, 16, 16, L"800 % \u00B7 16 \u00D7 16"},
        {"no natural size", 100, 100, 0, 100, L""},
        {"not a number", 100, 100, std::nanf(""), 100, L""},
        {"no bitmap", 0, 0, 100, 100, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(ZoomLabelText(c.bitmapWidth, c.bitmapHeight, c.naturalWidth, c.naturalHeight)),
                  Narrow(c.text))
            << c.name;
}

TEST(ZoomLabel, StaysForHoldTimeThenFades)
{
    struct Case {
        unsigned elapsed;
        // Stays at 255 until 1500 ms, then falls linearly to 0 at 1800, truncated: at 1650 half of
        // 255 gives 127, and at 1799 one three-hundredth of it gives 0.
        int opacity;
    } cases[] = {{0, 255}, {1499, 255}, {1500, 255}, {1650, 127}, {1799, 0}, {1800, 0}, {100000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LabelOpacity(c.elapsed), c.opacity) << c.elapsed;
}

TEST(ZoomLabel, SitsInTheBottomLeftCornerOfTheImageAreaScaled)
{
    struct Case {
        // The text extent is in device pixels and used as is, while margin and padding scale with
        // dpi. At 96: left 8, right 8 + 100 + 12 = 120, bottom 300 - 8 = 292, top 292 - 13 - 4 =
        // 275. At 192 margin and padding double.
        int textWidth, textHeight, areaHeight, dpi;
        LabelBox box;
    } cases[] = {{100, 13, 300, 96, {8, 275, 120, 292}},
                 {100, 13, 280, 96, {8, 255, 120, 272}},  // an animated drawing's area ends above the notice
                 {100, 26, 300, 192, {16, 250, 140, 284}},
                 {100, 20, 300, 144, {12, 262, 130, 288}}};
    for (const Case& c : cases) {
        const LabelBox box = ZoomLabelBox(c.textWidth, c.textHeight, c.areaHeight, c.dpi);
        EXPECT_EQ(box.left, c.box.left) << c.dpi;
        EXPECT_EQ(box.top, c.box.top) << c.dpi;
        EXPECT_EQ(box.right, c.box.right) << c.dpi;
        EXPECT_EQ(box.bottom, c.box.bottom) << c.dpi;
    }
}

} // namespace
