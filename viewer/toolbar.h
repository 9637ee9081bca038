// The toolbar of the viewer window: five buttons drawn over the image, and their actions.
#pragma once

#include "viewer/palette.h"
#include "viewer/toolbar_math.h"
#include "viewer/viewer_state.h"

// A button's face without its icon: the fill and the frame, every length scaled to the window's
// dpi; the DC's brush and pen are left as they were found. The zoom label has the same face.
void DrawButtonFrame(HDC dc, const RECT& rect, const Palette& palette, int dpi);

// Draws one button with its icon, every length scaled to the window's dpi; the DC's brush and pen
// are left as they were found.
void DrawToolbarButton(HDC dc, const RECT& rect, ToolbarButton button, const Palette& palette, int dpi);

// Draws the buttons from first to last, in the corner of the client rectangle.
void DrawToolbarButtons(HDC dc, const RECT& client, ToolbarButton first, ToolbarButton last, const Palette& palette,
                        int dpi);

// Runs the button's action: zoom in or out about the centre of the image area, fit, save, settings.
void RunToolbarButton(ViewerState* state, HWND window, ToolbarButton button);
