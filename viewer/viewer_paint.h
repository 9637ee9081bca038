// Painting the viewer window.
#pragma once

#include "viewer/viewer_state.h"

// Paints the whole client area at the window's dpi; state may be none (a window before or after
// its state).
void PaintViewer(HDC dc, const ViewerState* state, const RECT& client, int dpi);
