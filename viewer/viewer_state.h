// The record of one viewer window.
#pragma once

#include "render/render_worker.h"
#include "viewer/playback_math.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr UINT_PTR kThemeTimerId = 1;
constexpr UINT kThemeTimerPeriod = 1000;
// Runs while the zoom label is shown, to fade it out.
constexpr UINT_PTR kLabelTimerId = 2;
constexpr UINT kLabelTimerPeriod = 50;
// The window property holding how many renders the window has asked for, so that a host in the
// same process (the stand-in host, the benchmark) can count them without an export of its own.
constexpr wchar_t kRenderCountProperty[] = L"lumetra.renders";
// The window property present while a render for the window is on its way, so that such a host can
// wait for the picture.
constexpr wchar_t kRenderingProperty[] = L"lumetra.rendering";
// Posted by the window's render worker when the newest request's result is there to take.
constexpr UINT kRenderDoneMessage = WM_APP + 1;
// Runs while an animated drawing plays: each tick asks for a frame (see DecideFrame).
constexpr UINT_PTR kFrameTimerId = 3;
// Pauses an animated drawing at a moment of its document time, wParam milliseconds, and renders
// that frame as a new view (kRenderingProperty while it is on its way): the stand-in host's seek.
constexpr UINT kSeekAnimationMessage = WM_APP + 2;
// The window properties counting the frames of playback asked for and those dropped because the
// frame before had not come back, for a host in the same process (the benchmark).
constexpr wchar_t kFramesProperty[] = L"lumetra.frames";
constexpr wchar_t kDroppedFramesProperty[] = L"lumetra.dropped";

struct ViewerState {
    HBITMAP bitmap = nullptr;
    // The size the view shows the picture at, which everything but painting goes by. It changes at
    // once with the zoom or the window; bitmap keeps the size it was rendered at until the render for
    // the new view arrives, and is shown scaled meanwhile.
    int bitmapWidth = 0;
    int bitmapHeight = 0;
    int renderedWidth = 0;
    int renderedHeight = 0;
    // Painting's own: the rows of the scaled picture on their way to the screen, kept from one paint
    // to the next, so that their pages are touched once.
    mutable std::vector<uint8_t> scaledPixels;
    // The view bitmap was rendered for, which the window goes back to when the render for another
    // view fails (most likely for want of memory).
    float renderedZoom = 1.0f;
    bool renderedShrinkOnly = true;
    bool renderedActualSize = false;
    bool renderedFitted = true;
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
    // Whether animated holds the scan of the file shown: the scan is done with its first render.
    bool animationKnown = false;
    // The animated drawing has animations to play; playback's clock, and the document time of the
    // newest request and of the picture shown (what a pause holds and an export takes).
    bool plays = false;
    PlaybackClock clock;
    double requestedTime = 0.0;
    double shownTime = 0.0;
    unsigned frames = 0;
    unsigned droppedFrames = 0;
    bool shrinkOnly = true;
    // What the host was last told: whether the view is fitted.
    bool fitted = true;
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
    // The thread that renders for the window; none when it could not be started (no pictures then).
    std::shared_ptr<RenderWorker> worker;
    // Of the newest request; only its result is taken.
    unsigned generation = 0;
    // A request is on its way: its result has not been taken yet. Its box, so that the same request
    // is not made again meanwhile.
    bool rendering = false;
    int requestedBoxWidth = 0;
    int requestedBoxHeight = 0;
    // The file shown, whole: the file manager passes names longer than 259 characters too.
    std::wstring path;
};

// The state attached to a viewer window, or none.
ViewerState* GetViewerState(HWND window);

// Copies the whole file name into the state's path.
void SetViewerPath(ViewerState* state, const wchar_t* fileName);
