// Geometry and zoom arithmetic of the viewer window, on plain values.
#include "viewer/view_math.h"

#include "render/fit.h"

#include <algorithm>
#include <cmath>

int ScaleToDpi(int length, int dpi)
{
    // Scaling the magnitude and restoring the sign afterwards rounds both signs alike. At 144 DPI,
    // 3 gives 4.5 + 0.5 = 5, and -3 gives -5.
    const float scaled = static_cast<float>(std::abs(length)) * static_cast<float>(dpi) / kBaseDpi + 0.5f;
    const int magnitude = static_cast<int>(scaled);
    return length < 0 ? -magnitude : magnitude;
}

Size ImageArea(int clientWidth, int clientHeight, bool animated, int dpi)
{
    if (animated)
        clientHeight = std::max(clientHeight - ScaleToDpi(kNoticeBarHeight, dpi), 0);
    return {clientWidth, clientHeight};
}

Size RenderBox(Size area, float zoom)
{
    // Each side is rounded to the nearest pixel: an 801-pixel side at zoom 1.1 gives 881.1 + 0.5,
    // which is 881.
    const float width = static_cast<float>(area.width) * zoom + 0.5f;
    const float height = static_cast<float>(area.height) * zoom + 0.5f;
    return {static_cast<int>(width), static_cast<int>(height)};
}

float ZoomFromNaturalFit(int bitmapWidth, int bitmapHeight, int viewWidth, int viewHeight)
{
    // A view side of 0 or less counts as 1, so the division is always defined.
    const float vw = viewWidth > 0 ? static_cast<float>(viewWidth) : 1.0f;
    const float vh = viewHeight > 0 ? static_cast<float>(viewHeight) : 1.0f;
    // The larger ratio is the one the fit was limited by. A 1600 x 900 bitmap in an 800 x 600 view
    // gives max(2, 1.5) = 2.
    return std::max(static_cast<float>(bitmapWidth) / vw, static_cast<float>(bitmapHeight) / vh);
}

float SteppedZoom(float zoom, int steps)
{
    // Above kMaxZoom, the current zoom becomes the cap. At zoom 12, one step in gives 13.2, capped
    // back to 12, while one step out gives about 10.9.
    const float upper = std::max(kMaxZoom, zoom);
    float zoomed = zoom * std::pow(kZoomStep, static_cast<float>(steps));
    if (zoomed < kMinZoom)
        zoomed = kMinZoom;
    if (zoomed > upper)
        zoomed = upper;
    return zoomed;
}

Size ActualSizeBox(float naturalWidth, float naturalHeight)
{
    if (!HasUsableSize(naturalWidth, naturalHeight))
        return {0, 0};
    // Compared in float before converting: a side far beyond the cap must not overflow an int.
    const auto side = [](float natural) {
        // Rounded up, so a fractional side such as 100.2 gets 101 pixels and no part of the
        // drawing is cut off.
        const float whole = std::ceil(natural);
        return whole >= static_cast<float>(kMaxRenderSide) ? kMaxRenderSide : static_cast<int>(whole);
    };
    return {side(naturalWidth), side(naturalHeight)};
}

bool HasActualSize(float naturalWidth, float naturalHeight)
{
    return HasUsableSize(naturalWidth, naturalHeight) && naturalWidth >= 1.0f && naturalHeight >= 1.0f;
}

Point AnchorOverPicture(Point pointer, Size area, Size bitmap)
{
    const auto over = [](int at, int areaSide, int bitmapSide) {
        const int margin = CentreMargin(areaSide, bitmapSide);
        // The picture covers margin up to margin plus the smaller side. An 800-pixel area with a
        // 400-pixel bitmap gives margin 200 and covers 200 through 599.
        return at >= margin && at < margin + std::min(areaSide, bitmapSide);
    };
    if (over(pointer.x, area.width, bitmap.width) && over(pointer.y, area.height, bitmap.height))
        return pointer;
    return {area.width / 2, area.height / 2};
}

float AnchorFraction(int anchor, int margin, int scroll, int bitmap)
{
    // An anchor left of the margin counts as the bitmap's first column, and one past its end as
    // its last. An anchor at 300 with margin 200, scroll 0 and bitmap 400 gives 100 / 400 = 0.25.
    const int inside = std::max(0, anchor - margin);
    return static_cast<float>(scroll + std::min(inside, bitmap)) / static_cast<float>(bitmap);
}

int ScrollForAnchor(float fraction, int bitmap, int margin, int anchor)
{
    // This is the inverse of AnchorFraction. Fraction 0.25 of a 440-pixel bitmap with margin 180
    // and anchor 300 gives 110 + 180 - 300 = -10, which the caller still has to clamp.
    return static_cast<int>(static_cast<float>(bitmap) * fraction) + margin - anchor;
}
