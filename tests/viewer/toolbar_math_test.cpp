// Toolbar geometry and the wheel's notch arithmetic.
#include "viewer/toolbar_math.h"

#include "viewer/view_math.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ToolbarGeometry, ButtonsSitInTheTopRightCorner)
{
    const int R = 400;
    // Indexed by the enum's value, ZoomIn first. At 96 dpi each button is 28 square, 8 below the
    // top and 4 from the next, and Settings ends 8 before the right edge, so the lefts step by 32
    // from R - 36.
    const ButtonRect expected[] = {{R - 164, 8, R - 136, 36},
                                   {R - 132, 8, R - 104, 36},
                                   {R - 100, 8, R - 72, 36},
                                   {R - 68, 8, R - 40, 36},
                                   {R - 36, 8, R - 8, 36}};
    // Casting the index gives each button in turn, matched to expected[] by position.
    for (int button = 0; button < kToolbarButtonCount; ++button) {
        const ButtonRect rect = ToolbarButtonRect(R, static_cast<ToolbarButton>(button), kBaseDpi);
        EXPECT_EQ(rect.left, expected[button].left) << button;
        EXPECT_EQ(rect.right, expected[button].right) << button;
        EXPECT_EQ(rect.top, 8);
        EXPECT_EQ(rect.bottom, 36);
    }
}

TEST(ToolbarGeometry, HitTestUsesExclusiveRightAndBottomEdges)
{
    const int R = 400;
    // An empty optional: the expected result where no button is hit.
    constexpr std::optional<ToolbarButton> none;
    using B = ToolbarButton;
    struct Case {
        int x, y;
        bool hasBitmap;
        // Right and bottom edges are exclusive: R - 8 and row 36 miss Settings, R - 40 misses
        // Save, and R - 136 misses ZoomIn. R - 37 falls in the 4-pixel gap before Settings.
        std::optional<ToolbarButton> button;
    } cases[] = {
        {R - 36, 8, true, B::Settings},
        {R - 9, 35, true, B::Settings},
        {R - 8, 20, true, none},
        {R - 20, 36, true, none},
        {R - 20, 7, true, none},
        {R - 37, 20, true, none}, // gap
        {R - 40, 20, true, none},
        {R - 41, 20, true, B::Save},
        {R - 68, 20, true, B::Save},
        {R - 100, 20, true, B::Fit},
        {R - 132, 20, true, B::ZoomOut},
        {R - 164, 8, true, B::ZoomIn},
        {R - 165, 8, true, none},
        {R - 136, 20, true, none},
        // Without a bitmap only Settings reacts.
        {R - 164, 8, false, none},
        {R - 68, 20, false, none},
        {R - 36, 8, false, B::Settings},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToolbarButtonAt(R, c.x, c.y, c.hasBitmap, kBaseDpi), c.button) << c.x - R << ", " << c.y;
}

// Every length of the toolbar scales with the window's DPI: twice the size at 192, at the same place
// relative to the top-right corner.
TEST(ToolbarGeometry, ScalesWithDpi)
{
    const int R = 1000;
    struct Case {
        int dpi;
        // Each base length scales by dpi / 96. At 120 the margin 8 becomes 10, the side 28 becomes
        // 35 and the gap 4 becomes 5, so ZoomIn's right lies 10 + 4 × (35 + 5) = 170 from the edge
        // and its left 205.
        ButtonRect settings, zoomIn;
    } cases[] = {
        {96, {R - 36, 8, R - 8, 36}, {R - 164, 8, R - 136, 36}},
        {120, {R - 45, 10, R - 10, 45}, {R - 205, 10, R - 170, 45}},
        {144, {R - 54, 12, R - 12, 54}, {R - 246, 12, R - 204, 54}},
        {192, {R - 72, 16, R - 16, 72}, {R - 328, 16, R - 272, 72}},
    };
    for (const Case& c : cases) {
        for (const auto& [button, expected] : {std::pair{ToolbarButton::Settings, c.settings},
                                               std::pair{ToolbarButton::ZoomIn, c.zoomIn}}) {
            const ButtonRect rect = ToolbarButtonRect(R, button, c.dpi);
            EXPECT_EQ(rect.left, expected.left) << c.dpi;
            EXPECT_EQ(rect.top, expected.top) << c.dpi;
            EXPECT_EQ(rect.right, expected.right) << c.dpi;
            EXPECT_EQ(rect.bottom, expected.bottom) << c.dpi;
        }
        // The hit test uses the same rectangles: their last pixels inside, the next ones outside.
        EXPECT_EQ(ToolbarButtonAt(R, c.settings.right - 1, c.settings.bottom - 1, true, c.dpi), ToolbarButton::Settings);
        EXPECT_EQ(ToolbarButtonAt(R, c.settings.right, c.settings.top, true, c.dpi), std::nullopt);
        EXPECT_EQ(ToolbarButtonAt(R, c.zoomIn.left, c.zoomIn.top, true, c.dpi), ToolbarButton::ZoomIn);
        EXPECT_EQ(ToolbarButtonAt(R, c.zoomIn.left - 1, c.zoomIn.top, true, c.dpi), std::nullopt);
    }
}

TEST(ToolbarGeometry, NarrowWindowsClipTheLeftButtons)
{
    // 100 pixels wide: ZoomIn lies wholly left of the window, ZoomOut partly, Fit starts at 0.
    EXPECT_EQ(ToolbarButtonRect(100, ToolbarButton::ZoomIn, kBaseDpi).right, -36);
    // ZoomOut spans -32 to -4, so none of it is on screen. Fit spans 0 to 28 and Settings 64 to
    // 92, so x = 64 is Settings' first column.
    EXPECT_EQ(ToolbarButtonRect(100, ToolbarButton::ZoomOut, kBaseDpi).left, -32);
    EXPECT_EQ(ToolbarButtonAt(100, 0, 20, true, kBaseDpi), ToolbarButton::Fit);
    EXPECT_EQ(ToolbarButtonAt(100, 64, 20, true, kBaseDpi), ToolbarButton::Settings);
}

TEST(WheelNotches, WholeNotchesBecomeStepsAndTheRestIsKept)
{
    struct Case {
        std::vector<int> deltas;
        std::vector<int> steps;
        // Deltas add to the remainder, and each whole 120 becomes a step, truncated toward zero.
        // -130 gives -1 and keeps -10. -60 three times gives 0, then -1 at -120, then 0 keeping
        // -60.
        int remainder;
    } cases[] = {
        {{60, 60}, {0, 1}, 0}, {{60, -120}, {0, 0}, -60},           {{240}, {2}, 0},
        {{-130}, {-1}, -10},   {{30, 30, 30, 30}, {0, 0, 0, 1}, 0}, {{-60, -60, -60}, {0, -1, 0}, -60},
        {{119, 1}, {0, 1}, 0},
    };
    for (const Case& c : cases) {
        // A fresh remainder per case, so no rest carries between cases.
        int remainder = 0;
        std::vector<int> steps;
        for (int delta : c.deltas)
            steps.push_back(TakeWheelSteps(&remainder, delta));
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(remainder, c.remainder);
    }
}

} // namespace
