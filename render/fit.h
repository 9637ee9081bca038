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
