// Toolbar geometry and the wheel's notch arithmetic.
#include "viewer/toolbar_math.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ToolbarGeometry, ButtonsSitInTheTopRightCorner)
{
    const int R = 400;
    const ButtonRect expected[] = {{R - 164, 8, R - 136, 36},
                                   {R - 132, 8, R - 104, 36},
                                   {R - 100, 8, R - 72, 36},
                                   {R - 68, 8, R - 40, 36},
                                   {R - 36, 8, R - 8, 36}};
    for (int button = 0; button < kToolbarButtonCount; ++button) {
        const ButtonRect rect = ToolbarButtonRect(R, static_cast<ToolbarButton>(button));
        EXPECT_EQ(rect.left, expected[button].left) << button;
        EXPECT_EQ(rect.right, expected[button].right) << button;
        EXPECT_EQ(rect.top, 8);
        EXPECT_EQ(rect.bottom, 36);
    }
}

TEST(ToolbarGeometry, HitTestUsesExclusiveRightAndBottomEdges)
{
    const int R = 400;
    constexpr std::optional<ToolbarButton> none;
    using B = ToolbarButton;
    struct Case {
        int x, y;
        bool hasBitmap;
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
        EXPECT_EQ(ToolbarButtonAt(R, c.x, c.y, c.hasBitmap), c.button) << c.x - R << ", " << c.y;
}

TEST(ToolbarGeometry, NarrowWindowsClipTheLeftButtons)
{
    // 100 pixels wide: ZoomIn lies wholly left of the window, ZoomOut partly, Fit starts at 0.
    EXPECT_EQ(ToolbarButtonRect(100, ToolbarButton::ZoomIn).right, -36);
    EXPECT_EQ(ToolbarButtonRect(100, ToolbarButton::ZoomOut).left, -32);
    EXPECT_EQ(ToolbarButtonAt(100, 0, 20, true), ToolbarButton::Fit);
    EXPECT_EQ(ToolbarButtonAt(100, 64, 20, true), ToolbarButton::Settings);
}

TEST(WheelNotches, WholeNotchesBecomeStepsAndTheRestIsKept)
{
    struct Case {
        std::vector<int> deltas;
        std::vector<int> steps;
        int remainder;
    } cases[] = {
        {{60, 60}, {0, 1}, 0}, {{60, -120}, {0, 0}, -60},           {{240}, {2}, 0},
        {{-130}, {-1}, -10},   {{30, 30, 30, 30}, {0, 0, 0, 1}, 0}, {{-60, -60, -60}, {0, -1, 0}, -60},
        {{119, 1}, {0, 1}, 0},
    };
    for (const Case& c : cases) {
        int remainder = 0;
        std::vector<int> steps;
        for (int delta : c.deltas)
            steps.push_back(TakeWheelSteps(&remainder, delta));
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(remainder, c.remainder);
    }
}

} // namespace
