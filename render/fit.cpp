// Fitting a drawing's intrinsic size into a pixel box.
#include "render/fit.h"

#include <algorithm>

FittedSize FitToBox(float width, float height, int boxWidth, int boxHeight, bool allowEnlarge)
{
    // Single precision throughout, so both builds truncate at the same pixel.
    const float bw = static_cast<float>(std::min(boxWidth, kMaxRenderSide));
    const float bh = static_cast<float>(std::min(boxHeight, kMaxRenderSide));
    float scale = std::min(bw / width, bh / height);
    if (!allowEnlarge && scale > 1.0f)
        scale = 1.0f;
    const float fittedWidth = width * scale;
    const float fittedHeight = height * scale;
    return {static_cast<int>(fittedWidth), static_cast<int>(fittedHeight)};
}
