// The record of one viewer window.
#pragma once

#include <windows.h>

#include <string>

constexpr UINT_PTR kThemeTimerId = 1;
constexpr UINT kThemeTimerPeriod = 1000;
// Runs while the zoom label is shown, to fade it out.
constexpr UINT_PTR kLabelTimerId = 2;
constexpr UINT kLabelTimerPeriod = 50;
// The window property holding how many renders the window has asked for, so that a host in the
// same process (the stand-in host, the benchmark) can count them without an export of its own.
constexpr wchar_t kRenderCountProperty[] = L"lumetra.renders";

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
    // Of sideways wheel turns, in 1/120 pixel (see TakePanPixels).
    int panRemainder = 0;
    bool dragging = false;
    int dragStartX = 0;
    int dragStartY = 0;
    int dragStartScrollX = 0;
    int dragStartScrollY = 0;
    int lastMouseX = 0;
    int lastMouseY = 0;
    bool animated = false;
    bool shrinkOnly = true;
    // The drawing at its natural size (as far as the largest rendering allows), whatever the window's
    // size; left by any other change of zoom.
    bool actualSize = false;
    // The drawing's own size as the last render that parsed it found it; 0 x 0 before.
    float naturalWidth = 0.0f;
    float naturalHeight = 0.0f;
    // The zoom label: its opacity (0 while hidden) and when it was shown (GetTickCount).
    int labelOpacity = 0;
    DWORD labelShownAt = 0;
    bool hostDark = false;
    bool dark = false;
    bool checkerboard = false;
    // Of the window at its last layout: the toolbar, the notice bar and the texts scale with it.
    int dpi = 96;
    // Renders asked for since the window was made, also kept in kRenderCountProperty.
    unsigned renders = 0;
    // The file shown, whole: the file manager passes names longer than 259 characters too.
    std::wstring path;
};

// The state attached to a viewer window, or none.
ViewerState* GetViewerState(HWND window);

// Copies the whole file name into the state's path.
void SetViewerPath(ViewerState* state, const wchar_t* fileName);
