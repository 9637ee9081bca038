// Pointer, keyboard and context-menu input of the viewer window. Every handler takes a present
// state; coordinates are client coordinates unless named screen.
#pragma once

#include "viewer/viewer_state.h"

// Context-menu command ids.
constexpr UINT kMenuSaveImage = 1;
constexpr UINT kMenuSettings = 2;
constexpr UINT kMenuCopyImage = 3;
constexpr UINT kMenuActualSize = 4;
constexpr UINT kMenuFitToWindow = 5;
constexpr UINT kMenuPauseAnimation = 6;

void OnLeftButtonDown(ViewerState* state, HWND window, int x, int y);
void OnMouseMove(ViewerState* state, HWND window, int x, int y, bool leftButtonDown);
void OnLeftButtonUp(ViewerState* state);
// The window lost the mouse capture (another window took it, Alt+Tab): a drag ends there.
void OnCaptureChanged(ViewerState* state);
void OnLeftButtonDoubleClick(ViewerState* state, HWND window, int x, int y);
// keys: the modifier flags of the message (MK_SHIFT, MK_CONTROL). The wheel zooms, also with Ctrl;
// with Shift alone it pans sideways.
void OnMouseWheel(ViewerState* state, HWND window, int delta, int keys, int screenX, int screenY);
// The horizontal wheel (a touchpad's sideways swipe) pans sideways.
void OnMouseHorizontalWheel(ViewerState* state, HWND window, int delta);
// True when the key is one of the viewer's own: the zoom, fit and actual-size keys, the pan keys
// while there is a picture, the checkerboard key, and Ctrl+C, which copies. flags: the message's
// lParam.
bool OnKeyDown(ViewerState* state, HWND window, WPARAM key, LPARAM flags);
// Sets the pointer for a point in the client area.
void SetViewerCursor(const ViewerState* state);
// Both coordinates -1: a request from the keyboard.
void OnContextMenu(HWND window, int screenX, int screenY);
