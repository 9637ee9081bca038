// Fitting a drawing's intrinsic size into a pixel box.
#pragma once

// No rendering is ever larger than this on either side, whatever the box or the zoom.
constexpr int kMaxRenderSide = 8192;

// Whether a drawing of this intrinsic size can be fitted and shown: both sides finite and positive.
// An infinite or NaN side counts as no positive size.
bool HasUsableSize(float width, float height);

// A drawing's own size, in pixels at 100 %, as it declares it.
struct DrawingSize {
    float width = 0.0f;
    float height = 0.0f;
};

struct FittedSize {
    int width;
    int height;
};

// Scales width x height by one factor so that it fits the box (each side capped at
// kMaxRenderSide), never above 1 unless allowEnlarge. Sides are truncated toward zero and may come
// out 0, or negative for a negative box (held within an int's range); a drawing without a usable
// size gives 0 x 0. Callers treat an empty side as no picture.
FittedSize FitToBox(float width, float height, int boxWidth, int boxHeight, bool allowEnlarge);

// Percentages of a root <svg>'s width and height; a side given otherwise (or not at all) is
// negative.
struct RootPercentages {
    float width = -1.0f;
    float height = -1.0f;
};

// The size a drawing whose root gives its width or height in percent takes in a box: each such side
// is that part of the box side, the other its own size, and the drawing its own aspect (its
// viewBox's) within them, as large as it fits. The drawing's own size when neither side is a
// percentage or the sides come out empty.
DrawingSize PercentSizedDrawing(DrawingSize own, RootPercentages percentages, int boxWidth, int boxHeight);
