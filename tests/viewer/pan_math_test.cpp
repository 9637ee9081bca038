// Panning from the keyboard and the wheel.
#include "viewer/pan_math.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(PanMath, StepsAreATenthOfTheAreaAndAtLeastSixteenPixelsScaled)
{
    struct Case {
        // The side of the area, its dpi, and the expected arrow and page steps. The arrow step is
        // a tenth of the side but at least 16 scaled, so 100 at 144 gives 24 rather than 10. The
        // page step is the side less the arrow step, at least 1, so 10 at 96 gives 1 rather than
        // -6.
        int side, dpi, small, page;
    } cases[] = {
        {1000, 96, 100, 900}, {1000, 192, 100, 900}, {400, 96, 40, 360}, {100, 96, 16, 84},
        {100, 192, 32, 68},   {100, 144, 24, 76},    {10, 96, 16, 1},   {0, 96, 16, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanStep(c.side, c.dpi), c.small) << c.side << " at " << c.dpi;
        EXPECT_EQ(PageStep(c.side, c.dpi), c.page) << c.side << " at " << c.dpi;
    }
}

// A 2000 x 1500 bitmap in a 400 x 300 area: scroll from (0, 0) to (1600, 1200).
TEST(PanMath, KeysMoveByTheirStepAndStopAtTheEdges)
{
    // The largest scroll is 2000 - 400 = 1600 across and 1500 - 300 = 1200 down. At 96 dpi an
    // arrow moves 40 across or 30 down, and a page moves 360 across or 270 down, so page down from
    // 100 lands on 370.
    const Size bitmap = {2000, 1500}, area = {400, 300};
    struct Case {
        const char* name;
        PanKey key;
        bool shift;
        Scroll from, to;
    } cases[] = {
        {"right", PanKey::Right, false, {100, 100}, {140, 100}},
        {"left", PanKey::Left, false, {100, 100}, {60, 100}},
        {"down", PanKey::Down, false, {100, 100}, {100, 130}},
        {"up", PanKey::Up, false, {100, 100}, {100, 70}},
        {"shift arrows as arrows", PanKey::Up, true, {100, 100}, {100, 70}},
        {"page down", PanKey::PageDown, false, {100, 100}, {100, 370}},
        {"page up", PanKey::PageUp, false, {100, 400}, {100, 130}},
        {"shift page down goes right", PanKey::PageDown, true, {100, 100}, {460, 100}},
        {"shift page up goes left", PanKey::PageUp, true, {500, 100}, {140, 100}},
        {"home", PanKey::Home, false, {700, 900}, {0, 0}},
        {"end", PanKey::End, false, {700, 900}, {1600, 1200}},
        {"left edge", PanKey::Left, false, {20, 100}, {0, 100}},
        {"right edge", PanKey::Right, false, {1590, 100}, {1600, 100}},
        {"top edge", PanKey::PageUp, false, {100, 200}, {100, 0}},
        {"bottom edge", PanKey::PageDown, false, {100, 1100}, {100, 1200}},
        {"at the edge stays", PanKey::Right, false, {1600, 0}, {1600, 0}},
        {"far out of range", PanKey::Right, false, {INT_MAX, INT_MIN}, {1600, 0}},
    };
    for (const Case& c : cases) {
        const Scroll to = ScrollAfterPanKey(c.key, c.shift, c.from, bitmap, area, 96);
        EXPECT_EQ(to.x, c.to.x) << c.name;
        EXPECT_EQ(to.y, c.to.y) << c.name;
    }
    // A picture that fits moves in neither direction, whatever the key.
    for (PanKey key : {PanKey::Right, PanKey::PageDown, PanKey::End}) {
        // A 300 x 200 bitmap fits the 400 x 300 area, so the largest scroll is 0 on both axes.
        const Scroll to = ScrollAfterPanKey(key, true, {0, 0}, {300, 200}, area, 96);
        EXPECT_EQ(to.x, 0);
        EXPECT_EQ(to.y, 0);
    }
}

TEST(PanMath, VirtualKeysOfThePanKeys)
{
    struct Case {
        unsigned code;
        PanKey key;
    } cases[] = {{0x25, PanKey::Left},   {0x27, PanKey::Right},    {0x26, PanKey::Up},   {0x28, PanKey::Down},
                 {0x21, PanKey::PageUp}, {0x22, PanKey::PageDown}, {0x24, PanKey::Home}, {0x23, PanKey::End}};
    for (const Case& c : cases) {
        // Starts as Home, so a call that leaves the key untouched fails for every case but Home.
        PanKey key = PanKey::Home;
        ASSERT_TRUE(PanKeyOf(c.code, &key)) << c.code;
        EXPECT_EQ(key, c.key) << c.code;
    }
    PanKey key;
    // Codes outside the eight are refused; only the return value is checked, so key may stay
    // unset.
    for (unsigned code : {0x20u, 0x29u, 0x46u, 0x4Eu, 0x50u, 0x1Bu})
        EXPECT_FALSE(PanKeyOf(code, &key)) << code;
}

// A touchpad sends many small deltas: their pixels add up to what whole notches give.
TEST(PanMath, WheelDeltasPanInProportionAndKeepTheirRest)
{
    struct Case {
        const char* name;
        int deltas[4];
        int step;
        int pixels;
        // The remainder is kept in units of delta times step, and 120 of them make a pixel. Delta
        // 1 at step 40 leaves 40, a third of a pixel, and the division truncates toward zero, so
        // -1 leaves -40. Three deltas of 10 give 400 / 120 = 3 rest 40, then 440 gives 3 rest 80,
        // then 480 gives 4: 10 pixels, as one notch would.
        int remainder;
    } cases[] = {
        {"one notch", {120}, 40, 40, 0},
        {"back a notch", {-120}, 40, -40, 0},
        {"three swipes of 10", {10, 10, 10}, 40, 10, 0},
        {"a third of a pixel left over", {1}, 40, 0, 40},
        {"rest keeps the sign of the sum", {-1}, 40, 0, -40},
        {"back and forth", {30, -60, 30}, 100, 0, 0},
        {"wheel's largest delta", {32767}, 819, 223634, 93},
    };
    for (const Case& c : cases) {
        int remainder = 0, pixels = 0;
        // The fixed array pads shorter cases with zeros, which are skipped as no delta.
        for (int delta : c.deltas)
            if (delta)
                pixels += TakePanPixels(&remainder, delta, c.step);
        EXPECT_EQ(pixels, c.pixels) << c.name;
        EXPECT_EQ(remainder, c.remainder) << c.name;
    }
}

} // namespace
