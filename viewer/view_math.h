// Geometry and zoom arithmetic of the viewer window, on plain values.
#pragma once

#include <cstdint>

// The DPI that the viewer's fixed lengths are given in: 100 % scaling.
constexpr int kBaseDpi = 96;
// Height of the notice bar below the image area of an animated drawing, at 96 DPI.
constexpr int kNoticeBarHeight = 20;
constexpr float kZoomStep = 1.1f;
constexpr float kMinZoom = 0.1f;
constexpr float kMaxZoom = 8.0f;

struct Size {
    int width;
    int height;
};

// A length given at 96 DPI, at dpi: times dpi / 96 in single precision, rounded by adding 0.5 and
// truncating, the sign kept; 96 DPI leaves every length as it is.
int ScaleToDpi(int length, int dpi);

// The part of the client area the drawing is shown in: all of it, less the notice bar (scaled to
// the window's dpi) when the drawing is animated (never less than empty).
Size ImageArea(int clientWidth, int clientHeight, bool animated, int dpi);

// The box the drawing is fitted into at this zoom: each side of the area times the zoom, rounded.
Size RenderBox(Size area, float zoom);

// Offset that centres a bitmap side in an area side, or 0 when the bitmap is not smaller.
inline int CentreMargin(int area, int bitmap)
{
    return area > bitmap ? (area - bitmap) / 2 : 0;
}

// Scroll limited to [0, max(0, bitmap - area)], raised to 0 first.
inline int ClampScroll(int scroll, int bitmap, int area)
{
    const int maximum = bitmap - area > 0 ? bitmap - area : 0;
    if (scroll < 0)
        scroll = 0;
    return scroll > maximum ? maximum : scroll;
}

// The free zoom that reproduces a bitmap rendered under natural-size fit in a view of that size.
float ZoomFromNaturalFit(int bitmapWidth, int bitmapHeight, int viewWidth, int viewHeight);

// zoom x 1.1^steps in single precision, limited to [kMinZoom, kMaxZoom]; a zoom already above
// kMaxZoom (actual size of a drawing many times the window) is the upper limit itself, so that no
// step in makes the drawing smaller.
float SteppedZoom(float zoom, int steps);

// The box that renders a drawing at its natural size when it may only shrink: each side rounded up
// to whole pixels and capped at the largest rendering, so that a drawing beyond that cap is shown
// as large as the cap allows. 0 x 0 for a size that is not finite and positive.
Size ActualSizeBox(float naturalWidth, float naturalHeight);

// Whether a drawing of that natural size has a picture at 100 %: a whole pixel on each side.
bool HasActualSize(float naturalWidth, float naturalHeight);

struct Point {
    int x;
    int y;
};

// Where a change of zoom without a pointer of its own is anchored: at the pointer when it lies
// over the picture as the window shows it (the bitmap, centred in the area when smaller), else at
// the centre of the image area.
Point AnchorOverPicture(Point pointer, Size area, Size bitmap);

// The drawing point under the anchor, as a fraction of the bitmap along one axis.
float AnchorFraction(int anchor, int margin, int scroll, int bitmap);

// Scroll that puts the point at fraction of the new bitmap back under the anchor (unclamped).
int ScrollForAnchor(float fraction, int bitmap, int margin, int anchor);
