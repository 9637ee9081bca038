// Geometry and zoom arithmetic of the viewer window.
#include "viewer/view_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ImageArea, NoticeBarTakesTwentyRowsOfAnimatedDrawingsAt96Dpi)
{
    struct Case {
        int width, height;
        bool animated;
        int dpi;
        int areaWidth, areaHeight;
    } cases[] = {{800, 600, false, 96, 800, 600}, {800, 600, true, 96, 800, 580}, {800, 20, true, 96, 800, 0},
                 {800, 10, true, 96, 800, 0},     {0, 0, false, 96, 0, 0},        {800, 600, true, 144, 800, 570},
                 {800, 600, true, 192, 800, 560}, {800, 600, false, 192, 800, 600}};
    for (const Case& c : cases) {
        const Size area = ImageArea(c.width, c.height, c.animated, c.dpi);
        EXPECT_EQ(area.width, c.areaWidth);
        EXPECT_EQ(area.height, c.areaHeight) << c.width << "x" << c.height << " animated " << c.animated;
    }
}

TEST(ScaleToDpi, RoundsHalfAwayFromZero)
{
    struct Case {
        int length, dpi, scaled;
    } cases[] = {{28, 96, 28}, {28, 144, 42}, {28, 192, 56}, {1, 144, 2}, {2, 144, 3}, {-8, 144, -12},
                 {-5, 144, -8}, {5, 144, 8},  {3, 120, 4},   {0, 192, 0}, {9, 110, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(ScaleToDpi(c.length, c.dpi), c.scaled) << c.length << " at " << c.dpi;
}

TEST(RenderBox, ScalesAreaAndRounds)
{
    struct Case {
        Size area;
        float zoom;
        int width, height;
    } cases[] = {{{1000, 500}, 1.0f, 1000, 500}, {{1000, 500}, 0.11f, 110, 55}, {{333, 333}, 0.5f, 167, 167},
                 {{1920, 1080}, 8.0f, 15360, 8640}, {{0, 100}, 2.0f, 0, 200}};
    for (const Case& c : cases) {
        const Size box = RenderBox(c.area, c.zoom);
        EXPECT_EQ(box.width, c.width) << c.zoom;
        EXPECT_EQ(box.height, c.height) << c.zoom;
    }
}

TEST(Placement, CentresSmallerBitmapsAndClampsScroll)
{
    EXPECT_EQ(CentreMargin(400, 100), 150);
    EXPECT_EQ(CentreMargin(401, 100), 150);
    EXPECT_EQ(CentreMargin(100, 100), 0);
    EXPECT_EQ(CentreMargin(100, 400), 0);

    struct Case {
        int scroll, bitmap, area, clamped;
    } cases[] = {{-5, 1000, 400, 0}, {0, 1000, 400, 0}, {600, 1000, 400, 600}, {601, 1000, 400, 600},
                 {50, 300, 400, 0},  {-5, 300, 400, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampScroll(c.scroll, c.bitmap, c.area), c.clamped) << c.scroll << " " << c.bitmap << " " << c.area;
}

TEST(Zoom, NaturalFitConvertsToEquivalentFreeZoom)
{
    EXPECT_FLOAT_EQ(ZoomFromNaturalFit(100, 50, 1000, 500), 0.1f);
    EXPECT_FLOAT_EQ(ZoomFromNaturalFit(20, 20, 1000, 1000), 0.02f);
    EXPECT_FLOAT_EQ(ZoomFromNaturalFit(400, 100, 400, 300), 1.0f);
    // An empty view counts as one pixel.
    EXPECT_FLOAT_EQ(ZoomFromNaturalFit(30, 10, 0, -4), 30.0f);
}

TEST(Zoom, StepsAreLimitedToTenthAndEight)
{
    // 100 x 50 in 1000 x 500: zoom 0.1; out changes nothing, in gives 0.11 and a 110 x 55 box.
    EXPECT_EQ(SteppedZoom(0.1f, -1), 0.1f);
    const float in = SteppedZoom(0.1f, 1);
    EXPECT_FLOAT_EQ(in, 0.11f);
    const Size box = RenderBox({1000, 500}, in);
    EXPECT_EQ(box.width, 110);
    EXPECT_EQ(box.height, 55);
    // 20 x 20 in 1000 x 1000: zoom 0.02; out is raised to 0.1, a 100 x 100 rendering.
    EXPECT_EQ(SteppedZoom(0.02f, -1), 0.1f);
    EXPECT_EQ(RenderBox({1000, 1000}, SteppedZoom(0.02f, -1)).width, 100);
    EXPECT_EQ(SteppedZoom(8.0f, 1), 8.0f);
    EXPECT_EQ(SteppedZoom(7.9f, 3), 8.0f);
    EXPECT_FLOAT_EQ(SteppedZoom(1.0f, 2), 1.21f);
    EXPECT_FLOAT_EQ(SteppedZoom(1.0f, -1), 1.0f / 1.1f);
    // Above eight (actual size of a drawing many times the window): no step in, and steps out as usual.
    EXPECT_EQ(SteppedZoom(20.0f, 1), 20.0f);
    EXPECT_FLOAT_EQ(SteppedZoom(20.0f, -1), 20.0f / 1.1f);
    EXPECT_EQ(SteppedZoom(20.0f, -100), kMinZoom);
}

// The box that renders a drawing at its natural size without enlarging it: the whole pixels the
// natural size covers, capped at the largest rendering.
TEST(Zoom, ActualSizeBoxCoversTheNaturalSizeUpToTheCap)
{
    struct Case {
        float width, height;
        int boxWidth, boxHeight;
        bool hasActualSize;
    } cases[] = {
        {1200, 800, 1200, 800, true},      {595.28f, 841.89f, 596, 842, true}, {20000, 12000, 8192, 8192, true},
        {8192, 10, 8192, 10, true},        {1e30f, 5, 8192, 5, true},          {0.5f, 100, 1, 100, false},
        {1, 1, 1, 1, true},                {0, 100, 0, 0, false},              {-5, 100, 0, 0, false},
        {INFINITY, 100, 0, 0, false},      {NAN, 100, 0, 0, false},
    };
    for (const Case& c : cases) {
        const Size box = ActualSizeBox(c.width, c.height);
        EXPECT_EQ(box.width, c.boxWidth) << c.width << " x " << c.height;
        EXPECT_EQ(box.height, c.boxHeight) << c.width << " x " << c.height;
        EXPECT_EQ(HasActualSize(c.width, c.height), c.hasActualSize) << c.width << " x " << c.height;
    }
}

TEST(Zoom, ActualSizeAnchorsAtPointerOverPictureElseCentre)
{
    struct Case {
        const char* name;
        Point pointer;
        Size area, bitmap;
        Point anchor;
    } cases[] = {
        {"over a larger picture", {30, 250}, {400, 300}, {2000, 1500}, {30, 250}},
        {"over a centred picture", {160, 120}, {400, 300}, {100, 100}, {160, 120}},
        {"beside a centred picture", {100, 120}, {400, 300}, {100, 100}, {200, 150}},
        {"below a centred picture", {200, 250}, {400, 300}, {100, 100}, {200, 150}},
        {"first pixel of the picture", {150, 100}, {400, 300}, {100, 100}, {150, 100}},
        {"one past its last", {250, 150}, {400, 300}, {100, 100}, {200, 150}},
        {"outside the window", {-5, 400}, {400, 300}, {2000, 1500}, {200, 150}},
    };
    for (const Case& c : cases) {
        const Point anchor = AnchorOverPicture(c.pointer, c.area, c.bitmap);
        EXPECT_EQ(anchor.x, c.anchor.x) << c.name;
        EXPECT_EQ(anchor.y, c.anchor.y) << c.name;
    }
}

TEST(Zoom, AnchorPointStaysUnderPointer)
{
    struct Case {
        int anchor, area, oldBitmap, oldScroll, newBitmap;
    } cases[] = {
        {300, 1000, 2000, 500, 2200},  // larger than the area: the point under the anchor stays
        {0, 1000, 2000, 0, 2200},
        {999, 1000, 1500, 500, 1650},
        {640, 1280, 1000, 0, 1100},    // centred before, the anchor over the bitmap
    };
    for (const Case& c : cases) {
        const int oldMargin = CentreMargin(c.area, c.oldBitmap);
        const float fraction = AnchorFraction(c.anchor, oldMargin, c.oldScroll, c.oldBitmap);
        const float before = static_cast<float>(c.oldScroll + c.anchor - oldMargin) / c.oldBitmap;
        EXPECT_FLOAT_EQ(fraction, before);
        const int newMargin = CentreMargin(c.area, c.newBitmap);
        const int scroll = ScrollForAnchor(fraction, c.newBitmap, newMargin, c.anchor);
        // The bitmap pixel now under the anchor is the same fraction of the drawing, within a pixel.
        const float after = static_cast<float>(scroll + c.anchor - newMargin) / c.newBitmap;
        EXPECT_NEAR(after * c.newBitmap, fraction * c.newBitmap, 1.0f) << c.anchor;
    }
    // An anchor left of or beyond the bitmap counts as its edge.
    EXPECT_FLOAT_EQ(AnchorFraction(10, 100, 0, 200), 0.0f);
    EXPECT_FLOAT_EQ(AnchorFraction(900, 100, 0, 200), 1.0f);
}

} // namespace
