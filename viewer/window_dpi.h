// A window's DPI, as the viewer scales its toolbar and texts by it.
#pragma once

#include <windows.h>

// The window's DPI: the monitor's for a DPI-aware host where the system can tell it per window,
// else the DPI of the window's device context.
int WindowDpi(HWND window);
