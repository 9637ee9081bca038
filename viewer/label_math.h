// The zoom label of the viewer window: its text, its place and how it fades, on plain values.
#pragma once

#include <string>

// The label stays fully visible this long after a change of zoom, then fades out over the next.
constexpr unsigned kLabelHoldMs = 1500;
constexpr unsigned kLabelFadeMs = 300;

// The zoom as a percentage of the drawing's natural size and that size, as "150 % · 1200 × 800":
// the percentage of the longer natural side that the bitmap shows, whole from 10 % on, with one
// decimal from 1 %, with two below; the natural sides in whole pixels as 100 % renders them
// (truncated). Empty when the natural size is not finite and positive or the bitmap is empty.
std::wstring ZoomLabelText(int bitmapWidth, int bitmapHeight, float naturalWidth, float naturalHeight);

// Opacity of the label, 255 to 0, so many milliseconds after it was shown.
int LabelOpacity(unsigned elapsedMs);

struct LabelBox {
    int left, top, right, bottom;
};

// Where the label of a text of that size goes: in the bottom-left corner of the image area, which
// ends above the notice bar, 8 pixels from its edges, with 6 pixels beside the text and 2 above and
// below; every length at 96 DPI, scaled to dpi.
LabelBox ZoomLabelBox(int textWidth, int textHeight, int areaHeight, int dpi);
