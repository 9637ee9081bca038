// Painting the viewer window.
#pragma once

#include "viewer/viewer_state.h"

// Paints the whole client area at the window's dpi; state may be none (a window before or after
// its state).
void PaintViewer(HDC dc, const ViewerState* state, const RECT& client, int dpi);

// Where the zoom label is drawn now, in client coordinates; false while it is hidden.
bool ZoomLabelRect(HWND window, const ViewerState* state, RECT* rect);
