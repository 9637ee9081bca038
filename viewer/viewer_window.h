// The window procedure of the viewer window.
#pragma once

#include <windows.h>

LRESULT CALLBACK ViewerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// How many viewer windows exist in the process, from their creation to their last message.
int LiveViewerWindows();
