// Fitting a drawing's intrinsic size into a pixel box.
#include "render/fit.h"

#include <algorithm>
#include <cmath>

FittedSize FitToBox(float width, float height, int boxWidth, int boxHeight, bool allowEnlarge)
{
    // Single precision throughout, so both builds truncate at the same pixel.
    const float bw = static_cast<float>(std::min(boxWidth, kMaxRenderSide));
    const float bh = static_cast<float>(std::min(boxHeight, kMaxRenderSide));
    // A negative box would scale by a negative factor, and a drawing without a finite positive size
    // by none: both could land far outside what an int holds.
    if (!(bw > 0.0f) || !(bh > 0.0f) || !(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) ||
        !std::isfinite(height))
        return {0, 0};
    float scale = std::min(bw / width, bh / height);
    if (!allowEnlarge && scale > 1.0f)
        scale = 1.0f;
    // Enlarging a drawing of a tiny fraction of a pixel overflows both quotients to infinity; no
    // side is ever wider than its box side anyway.
    const float fittedWidth = std::min(width * scale, bw);
    const float fittedHeight = std::min(height * scale, bh);
    return {static_cast<int>(fittedWidth), static_cast<int>(fittedHeight)};
}
