// The record of one viewer window, and the operations that change its view.
#pragma once

#include <windows.h>

constexpr int kViewerPathLength = 260;
constexpr UINT_PTR kThemeTimerId = 1;
constexpr UINT kThemeTimerPeriod = 1000;

struct ViewerState {
    HBITMAP bitmap = nullptr;
    int bitmapWidth = 0;
    int bitmapHeight = 0;
    int viewWidth = 0;
    int viewHeight = 0;
    float zoom = 1.0f;
    int scrollX = 0;
    int scrollY = 0;
    int wheelRemainder = 0;
    bool dragging = false;
    int dragStartX = 0;
    int dragStartY = 0;
    int dragStartScrollX = 0;
    int dragStartScrollY = 0;
    int lastMouseX = 0;
    int lastMouseY = 0;
    bool animated = false;
    bool shrinkOnly = true;
    bool hostDark = false;
    bool dark = false;
    bool checkerboard = false;
    wchar_t path[kViewerPathLength] = {};
};

// The state attached to a viewer window, or none.
ViewerState* GetViewerState(HWND window);

// Copies a file name into the state's path, cut to 259 characters.
void SetViewerPath(ViewerState* state, const wchar_t* fileName);

// Re-reads the display settings into dark and checkerboard.
void ResolveTheme(ViewerState* state);

// Recomputes the image area, renders again when needed (always when forced), clamps the scroll.
// Does not repaint.
void UpdateLayout(ViewerState* state, HWND window, bool force);

// Zooms by 1.1 per step about the anchor (client coordinates), repaints, and tells the host the
// view is no longer fitted. Nothing happens without a bitmap or when the zoom is at its limit.
void ApplyZoom(ViewerState* state, HWND window, int steps, int anchorX, int anchorY);

// Back to zoom 1 with enlargement allowed; repaints and tells the host the view is fitted.
void ResetToFit(ViewerState* state, HWND window);

// Takes a changed theme or checkerboard setting: renders again and repaints only on a change.
void RefreshTheme(ViewerState* state, HWND window);

// Tells the host whether the view is fitted (posted to the viewer's parent).
void PostFitNotification(HWND window, bool fitted);

LRESULT CALLBACK ViewerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
