// Panning the view from the keyboard and the wheel, on plain values.
#pragma once

#include "viewer/view_math.h"

enum class PanKey { Left, Right, Up, Down, PageUp, PageDown, Home, End };

// The pan key of a virtual-key code: the arrows, Page Up, Page Down, Home and End.
bool PanKeyOf(unsigned virtualKey, PanKey* key);

struct Scroll {
    int x;
    int y;
};

// The small step of the arrow keys and of one wheel notch along a side of the image area: a tenth
// of the side, and never less than 16 pixels at 96 DPI, scaled to dpi.
int PanStep(int areaSide, int dpi);

// The step of Page Up and Page Down: the side less one small step, so that a strip of what was in
// sight stays in sight; at least one pixel.
int PageStep(int areaSide, int dpi);

// The scroll after one pan key, limited as ClampScroll limits it: the arrows move a small step,
// Page Up and Page Down a page up or down (with shift, left or right), Home goes to the top-left
// corner and End to the bottom-right one.
Scroll ScrollAfterPanKey(PanKey key, bool shift, Scroll scroll, Size bitmap, Size area, int dpi);

// The pixels a wheel delta pans by at step pixels a notch (120), positive to the right or down;
// what is left below a whole pixel stays in remainder (in 1/120 pixel) for the next delta and keeps
// the sign of the sum.
int TakePanPixels(int* remainder, int delta, int step);
