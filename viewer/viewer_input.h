// Pointer, keyboard and context-menu input of the viewer window. Every handler takes a present
// state; coordinates are client coordinates unless named screen.
#pragma once

#include "viewer/viewer_state.h"

// Context-menu command ids.
constexpr UINT kMenuSaveImage = 1;
constexpr UINT kMenuSettings = 2;
constexpr UINT kMenuCopyImage = 3;

void OnLeftButtonDown(ViewerState* state, HWND window, int x, int y);
void OnMouseMove(ViewerState* state, HWND window, int x, int y, bool leftButtonDown);
void OnLeftButtonUp(ViewerState* state);
// The window lost the mouse capture (another window took it, Alt+Tab): a drag ends there.
void OnCaptureChanged(ViewerState* state);
void OnLeftButtonDoubleClick(ViewerState* state, HWND window, int x, int y);
void OnMouseWheel(ViewerState* state, HWND window, int delta, int screenX, int screenY);
// True when the key is one of the viewer's own: the zoom and fit keys, and Ctrl+C, which copies.
bool OnKeyDown(ViewerState* state, HWND window, WPARAM key);
// Sets the pointer for a point in the client area.
void SetViewerCursor(const ViewerState* state);
// Both coordinates -1: a request from the keyboard.
void OnContextMenu(HWND window, int screenX, int screenY);
