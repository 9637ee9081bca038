// Fitting intrinsic sizes into pixel boxes.
#include "render/fit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

struct FitCase {
    float width, height;
    int boxWidth, boxHeight;
    bool allowEnlarge;
    int fittedWidth, fittedHeight;
};

class FitToBoxTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitToBoxTest, FitsByOneFactor)
{
    const FitCase& c = GetParam();
    const FittedSize fitted = FitToBox(c.width, c.height, c.boxWidth, c.boxHeight, c.allowEnlarge);
    EXPECT_EQ(fitted.width, c.fittedWidth);
    EXPECT_EQ(fitted.height, c.fittedHeight);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitToBoxTest,
                         testing::Values(
                             // Enlarged to touch the box, or kept at natural size.
                             FitCase{100, 50, 400, 400, true, 400, 200}, FitCase{100, 50, 400, 400, false, 100, 50},
                             FitCase{100.7f, 50.2f, 5000, 5000, false, 100, 50},
                             // Thumbnail boxes.
                             FitCase{300, 150, 96, 96, true, 96, 48}, FitCase{16, 16, 96, 96, true, 96, 96},
                             FitCase{150, 300, 96, 96, true, 48, 96},
                             // Shrinking happens with or without enlargement.
                             FitCase{2000, 1000, 500, 500, false, 500, 250},
                             // The box is capped at 8192 per side; exactly 8192 passes.
                             FitCase{10000, 5000, 9000, 9000, true, 8192, 4096},
                             FitCase{1, 1, 9000, 9000, true, 8192, 8192}, FitCase{1, 1, 8192, 8192, true, 8192, 8192},
                             FitCase{1, 1, 8193, 100000, true, 8192, 8192},
                             // A side truncated to zero is reported as it is.
                             FitCase{10000, 1, 100, 100, true, 100, 0},
                             // An empty box fits nothing.
                             FitCase{100, 100, 0, 300, true, 0, 0},
                             // A negative box scales by a negative factor; the other side of a thin
                             // drawing then lies far outside an int and is held at its end.
                             FitCase{10, 10, -20, -20, false, -20, -20},
                             FitCase{1e-9f, 1, -16, 300, true, -16, INT_MIN},
                             FitCase{1, 1e-10f, 300, -1, false, INT_MIN, -1},
                             // A drawing without a finite positive size.
                             FitCase{-100, 50, 400, 400, true, 0, 0}, FitCase{INFINITY, 50, 400, 400, true, 0, 0},
                             FitCase{NAN, 50, 400, 400, true, 0, 0},
                             // Tiny drawings enlarged overflow the factor to infinity: kept to the box.
                             FitCase{1e-40f, 1e-40f, 64, 48, true, 64, 48},
                             FitCase{1e-40f, 1e-40f, 64, 48, false, 0, 0}));

struct PercentCase {
    DrawingSize own;
    RootPercentages percentages;
    int boxWidth;
    int boxHeight;
    DrawingSize expected;
};

class PercentSizedDrawingTest : public testing::TestWithParam<PercentCase> {};

TEST_P(PercentSizedDrawingTest, TakesItsPartOfTheBoxInItsAspect)
{
    const PercentCase& c = GetParam();
    const DrawingSize sized = PercentSizedDrawing(c.own, c.percentages, c.boxWidth, c.boxHeight);
    EXPECT_FLOAT_EQ(sized.width, c.expected.width);
    EXPECT_FLOAT_EQ(sized.height, c.expected.height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PercentSizedDrawingTest,
                         testing::Values(
                             // No percentage: its own size.
                             PercentCase{{480, 360}, {}, 640, 480, {480, 360}},
                             // The whole box, in the drawing's aspect.
                             PercentCase{{480, 360}, {100, 100}, 640, 480, {640, 480}},
                             PercentCase{{480, 360}, {100, 100}, 1000, 480, {640, 480}},
                             // A part of the box; the other side its own.
                             PercentCase{{400, 200}, {50, -1}, 400, 1000, {200, 100}},
                             PercentCase{{400, 200}, {-1, 100}, 2000, 1000, {400, 200}},
                             // Beyond the box is beyond it: the fit shrinks it later.
                             PercentCase{{100, 100}, {200, 200}, 300, 300, {600, 600}},
                             // Empty parts keep the drawing's own size.
                             PercentCase{{480, 360}, {0, 100}, 640, 480, {480, 360}},
                             PercentCase{{480, 360}, {100, 100}, 0, 0, {480, 360}}));

} // namespace
