// Fitting a drawing's intrinsic size into a pixel box.
#include "render/fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Truncation toward zero that stays defined for every float: beyond an int's range it gives the
// nearest end of that range, and NaN gives 0.
int TruncateToInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value < -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

bool HasUsableSize(float width, float height)
{
    return width > 0.0f && height > 0.0f && std::isfinite(width) && std::isfinite(height);
}

FittedSize FitToBox(float width, float height, int boxWidth, int boxHeight, bool allowEnlarge)
{
    // Callers fit only drawings of a finite positive size; anything else has no fitted size.
    if (!HasUsableSize(width, height))
        return {0, 0};
    // Single precision throughout, so both builds truncate at the same pixel.
    const float bw = static_cast<float>(std::min(boxWidth, kMaxRenderSide));
    const float bh = static_cast<float>(std::min(boxHeight, kMaxRenderSide));
    float scale = std::min(bw / width, bh / height);
    if (!allowEnlarge && scale > 1.0f)
        scale = 1.0f;
    // Enlarging a drawing of a tiny fraction of a pixel overflows both quotients to infinity; no
    // side is ever beyond its box side anyway. A negative box scales by a negative factor, and the
    // other side of a thin drawing may then land far outside what an int holds.
    return {TruncateToInt(std::min(width * scale, bw)), TruncateToInt(std::min(height * scale, bh))};
}

DrawingSize PercentSizedDrawing(DrawingSize own, RootPercentages percentages, int boxWidth, int boxHeight)
{
    if ((percentages.width < 0.0f && percentages.height < 0.0f) || !HasUsableSize(own.width, own.height))
        return own;
    const float width = percentages.width >= 0.0f ? static_cast<float>(boxWidth) * percentages.width / 100.0f : own.width;
    const float height =
        percentages.height >= 0.0f ? static_cast<float>(boxHeight) * percentages.height / 100.0f : own.height;
    if (!HasUsableSize(width, height))
        return own;
    const float scale = std::min(width / own.width, height / own.height);
    const DrawingSize sized = {own.width * scale, own.height * scale};
    return HasUsableSize(sized.width, sized.height) ? sized : own;
}
