// The operations that change a viewer window's view: layout, zoom, fit and theme, and the two
// dialogs a window opens.
#include "viewer/viewer_ops.h"

#include "base/lister_api.h"
#include "base/wait_cursor.h"
#include "dialogs/save_dialog.h"
#include "dialogs/settings_dialog.h"
#include "export/clipboard_image.h"
#include "export/export_image.h"
#include "render/raster.h"
#include "settings/settings.h"
#include "viewer/label_math.h"
#include "viewer/palette.h"
#include "viewer/viewer_paint.h"
#include "viewer/window_dpi.h"

#include <chrono>
#include <cwchar>
#include <optional>

namespace {

void ClampStateScroll(ViewerState* state, int areaWidth, int areaHeight)
{
    state->scrollX = ClampScroll(state->scrollX, state->bitmapWidth, areaWidth);
    state->scrollY = ClampScroll(state->scrollY, state->bitmapHeight, areaHeight);
}

// The appearance a window with this host flag has now: one read of the whole settings record.
struct Look {
    bool dark;
    bool checkerboard;
};

Look CurrentLook(bool hostDark)
{
    const DisplaySettings settings = GetDisplaySettings().load();
    return {ResolveDarkMode(settings.colorTheme, hostDark), settings.checkerboard};
}

void InvalidateZoomLabel(const ViewerState* state, HWND window)
{
    RECT label;
    if (ZoomLabelRect(window, state, &label))
        InvalidateRect(window, &label, FALSE);
}

// Zooms to the zoom, or to the natural size, and scrolls so that the drawing point under the anchor
// stays there; repaints, tells the host the view is no longer fitted and shows the zoom label. The
// picture takes its new size at once, scaled until the render for it arrives.
void ZoomAbout(ViewerState* state, HWND window, float zoom, bool actualSize, int anchorX, int anchorY)
{
    const Size area = ClientImageArea(state, window);
    const float fx =
        AnchorFraction(anchorX, CentreMargin(area.width, state->bitmapWidth), state->scrollX, state->bitmapWidth);
    const float fy =
        AnchorFraction(anchorY, CentreMargin(area.height, state->bitmapHeight), state->scrollY, state->bitmapHeight);

    state->zoom = zoom;
    state->actualSize = actualSize;
    UpdateLayout(state, window, true);

    state->scrollX = ScrollForAnchor(fx, state->bitmapWidth, CentreMargin(area.width, state->bitmapWidth), anchorX);
    state->scrollY = ScrollForAnchor(fy, state->bitmapHeight, CentreMargin(area.height, state->bitmapHeight), anchorY);
    ClampStateScroll(state, state->viewWidth, state->viewHeight);

    InvalidateRect(window, nullptr, FALSE);
    TellHostFitted(state, window, false);
    ShowZoomLabel(state, window);
}

// How long loading a file waits for its picture before the window shows that it is rendering.
DWORD firstPictureBudgetMs = kFirstPictureBudgetMs;

void MarkRendering(ViewerState* state, HWND window, bool rendering)
{
    state->rendering = rendering;
    if (rendering)
        SetPropW(window, kRenderingProperty, reinterpret_cast<HANDLE>(1));
    else
        RemovePropW(window, kRenderingProperty);
}

// A render for another view than the picture's failed: back to the picture's own view, about the
// same centre.
void ReturnToPictureView(ViewerState* state, HWND window)
{
    const Size area = ClientImageArea(state, window);
    const auto rescale = [](int scroll, int side, int shown, int rendered) {
        return shown > 0 ? static_cast<int>((scroll + side / 2.0) * rendered / shown - side / 2.0) : 0;
    };
    state->scrollX = rescale(state->scrollX, area.width, state->bitmapWidth, state->renderedWidth);
    state->scrollY = rescale(state->scrollY, area.height, state->bitmapHeight, state->renderedHeight);
    state->zoom = state->renderedZoom;
    state->shrinkOnly = state->renderedShrinkOnly;
    state->actualSize = state->renderedActualSize;
    state->bitmapWidth = state->renderedWidth;
    state->bitmapHeight = state->renderedHeight;
    if (state->fitted != state->renderedFitted)
        TellHostFitted(state, window, state->renderedFitted);
}

} // namespace

ViewerState* GetViewerState(HWND window)
{
    return reinterpret_cast<ViewerState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void SetViewerPath(ViewerState* state, const wchar_t* fileName)
{
    state->path.assign(fileName);
}

Size ClientImageArea(const ViewerState* state, HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    return ImageArea(client.right - client.left, client.bottom - client.top, state->animated, state->dpi);
}

void ResolveTheme(ViewerState* state)
{
    const Look look = CurrentLook(state->hostDark);
    state->dark = look.dark;
    state->checkerboard = look.checkerboard;
}

void PostFitNotification(HWND window, bool fitted)
{
    PostMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(fitted ? 1 : 0, itm_fit), reinterpret_cast<LPARAM>(window));
}

void TellHostFitted(ViewerState* state, HWND window, bool fitted)
{
    state->fitted = fitted;
    PostFitNotification(window, fitted);
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

// The render request for the view at the box, at the playback clock's time.
RenderRequest ViewRequest(ViewerState* state, const Size& box)
{
    RenderRequest request;
    request.path = state->path;
    request.boxWidth = box.width;
    request.boxHeight = box.height;
    request.options.background = PaletteFor(state->dark).background;
    request.options.checkerboard = state->checkerboard;
    request.options.dark = state->dark;
    request.options.checkerCell = ScaleToDpi(kCheckerCell, state->dpi);
    request.options.allowEnlarge = !state->shrinkOnly && !state->actualSize;
    request.animationTime = PlaybackTime(state->clock, WallSeconds());
    state->requestedTime = request.animationTime;
    return request;
}

} // namespace

void UpdateLayout(ViewerState* state, HWND window, bool force)
{
    // The window may have moved to a monitor of another DPI since the last layout.
    state->dpi = WindowDpi(window);
    const Size area = ClientImageArea(state, window);
    if (area.width <= 0 || area.height <= 0)
        return;
    const Size box = state->actualSize ? ActualSizeBox(state->naturalWidth, state->naturalHeight)
                                       : RenderBox(area, state->zoom);
    if (!force && area.width == state->viewWidth && area.height == state->viewHeight) {
        // The picture fills its box already, or the render on its way is for this very box.
        if (state->bitmap && box.width == state->bitmapWidth && box.height == state->bitmapHeight)
            return;
        if (state->rendering && box.width == state->requestedBoxWidth && box.height == state->requestedBoxHeight)
            return;
    }

    RenderRequest request = ViewRequest(state, box);
    if (!state->animationKnown) {
        // The first render of a file scans it too; an animated drawing gets the notice bar.
        RECT client = {};
        GetClientRect(window, &client);
        const Size animatedArea = ImageArea(client.right - client.left, client.bottom - client.top, true, state->dpi);
        const Size animatedBox = state->actualSize ? box : RenderBox(animatedArea, state->zoom);
        request.scanAnimation = true;
        request.animatedBoxWidth = animatedBox.width;
        request.animatedBoxHeight = animatedBox.height;
    }

    // The picture takes the size the render will give it at once; the bitmap is scaled to it meanwhile.
    if (state->bitmap && HasUsableSize(state->naturalWidth, state->naturalHeight)) {
        const FittedSize fitted = FitToBox(state->naturalWidth, state->naturalHeight, box.width, box.height,
                                           request.options.allowEnlarge);
        if (fitted.width > 0 && fitted.height > 0) {
            state->bitmapWidth = fitted.width;
            state->bitmapHeight = fitted.height;
        }
    }
    state->viewWidth = area.width;
    state->viewHeight = area.height;
    ClampStateScroll(state, area.width, area.height);

    ++state->renders;
    SetPropW(window, kRenderCountProperty, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(state->renders)));
    if (!state->worker)
        return;
    state->requestedBoxWidth = box.width;
    state->requestedBoxHeight = box.height;
    SubmitRender(*state->worker, std::move(request), ++state->generation);
    MarkRendering(state, window, true);
}

void TakeRenderedPicture(ViewerState* state, HWND window)
{
    if (!state->worker)
        return;
    std::optional<RenderResult> result = TakeRenderResult(*state->worker);
    if (!result || result->generation != state->generation)
        return;
    MarkRendering(state, window, false);
    if (!state->animationKnown) {
        state->animationKnown = true;
        state->animated = result->animated;
        state->plays = result->animated && result->plays;
        if (state->plays && !state->clock.paused)
            SetTimer(window, kFrameTimerId, kFramePeriodMs, nullptr);
    }
    const Size area = ClientImageArea(state, window);
    if (result->bitmap) {
        if (state->bitmap)
            DeleteObject(state->bitmap);
        state->bitmap = result->bitmap.release();
        state->shownTime = state->requestedTime;
        state->bitmapWidth = state->renderedWidth = result->width;
        state->bitmapHeight = state->renderedHeight = result->height;
        state->naturalWidth = result->natural.width;
        state->naturalHeight = result->natural.height;
        state->renderedZoom = state->zoom;
        state->renderedShrinkOnly = state->shrinkOnly;
        state->renderedActualSize = state->actualSize;
        state->renderedFitted = state->fitted;
    } else if (state->bitmap) {
        ReturnToPictureView(state, window);
    } else {
        state->naturalWidth = result->natural.width;
        state->naturalHeight = result->natural.height;
    }
    if (area.width > 0 && area.height > 0) {
        state->viewWidth = area.width;
        state->viewHeight = area.height;
    }
    ClampStateScroll(state, state->viewWidth, state->viewHeight);
    InvalidateRect(window, nullptr, FALSE);
}

void AwaitFirstPicture(ViewerState* state, HWND window)
{
    if (state->rendering && state->worker &&
        WaitForRenderResult(*state->worker, std::chrono::milliseconds(firstPictureBudgetMs)))
        TakeRenderedPicture(state, window);
}

void SetFirstPictureBudget(DWORD milliseconds)
{
    firstPictureBudgetMs = milliseconds;
}

void StopViewerRenders(ViewerState* state, HWND window)
{
    if (state->worker)
        StopRenderWorker(*state->worker);
    state->worker.reset();
    MarkRendering(state, window, false);
}

void ApplyZoom(ViewerState* state, HWND window, int steps, int anchorX, int anchorY)
{
    if (!state->bitmap || steps == 0)
        return;
    if (state->shrinkOnly || state->actualSize) {
        state->zoom = ZoomFromNaturalFit(state->bitmapWidth, state->bitmapHeight, state->viewWidth, state->viewHeight);
        state->shrinkOnly = false;
        state->actualSize = false;
    }
    const float zoom = SteppedZoom(state->zoom, steps);
    if (zoom == state->zoom)
        return;
    ZoomAbout(state, window, zoom, false, anchorX, anchorY);
}

void ShowActualSize(ViewerState* state, HWND window, int anchorX, int anchorY)
{
    if (!state->bitmap || !HasActualSize(state->naturalWidth, state->naturalHeight))
        return;
    if (state->actualSize) {
        ShowZoomLabel(state, window);
        return;
    }
    ZoomAbout(state, window, state->zoom, true, anchorX, anchorY);
}

void ResetToFit(ViewerState* state, HWND window)
{
    state->zoom = 1.0f;
    state->scrollX = 0;
    state->scrollY = 0;
    state->shrinkOnly = false;
    state->actualSize = false;
    UpdateLayout(state, window, true);
    InvalidateRect(window, nullptr, FALSE);
    TellHostFitted(state, window, true);
    ShowZoomLabel(state, window);
}

void ShowZoomLabel(ViewerState* state, HWND window)
{
    if (!state->bitmap)
        return;
    state->labelOpacity = 255;
    state->labelShownAt = GetTickCount();
    SetTimer(window, kLabelTimerId, kLabelTimerPeriod, nullptr);
    InvalidateZoomLabel(state, window);
}

void FadeZoomLabel(ViewerState* state, HWND window)
{
    const int opacity = state->bitmap ? LabelOpacity(GetTickCount() - state->labelShownAt) : 0;
    if (opacity == state->labelOpacity)
        return;
    // The old place, while the label still has one to measure.
    InvalidateZoomLabel(state, window);
    state->labelOpacity = opacity;
    if (opacity == 0)
        KillTimer(window, kLabelTimerId);
}

void HideZoomLabel(ViewerState* state, HWND window)
{
    state->labelOpacity = 0;
    KillTimer(window, kLabelTimerId);
}

void RefreshTheme(ViewerState* state, HWND window)
{
    const Look look = CurrentLook(state->hostDark);
    if (look.dark == state->dark && look.checkerboard == state->checkerboard)
        return;
    state->dark = look.dark;
    state->checkerboard = look.checkerboard;
    // A render on its way is in the old look too.
    if (state->bitmap || state->rendering)
        UpdateLayout(state, window, true);
    InvalidateRect(window, nullptr, FALSE);
}

void OpenViewerSettings(HWND window)
{
    if (!OpenSettingsDialog(GetAncestor(window, GA_ROOT)))
        return;
    // Looked up afresh: the window may have been closed, and its state freed, meanwhile.
    if (ViewerState* state = GetViewerState(window))
        RefreshTheme(state, window);
}

void ToggleCheckerboard(HWND window)
{
    if (!ToggleCheckerboardSetting(GetAncestor(window, GA_ROOT)))
        return;
    // Looked up afresh: a failed save's message box ran a message loop.
    if (ViewerState* state = GetViewerState(window))
        RefreshTheme(state, window);
}

bool CopyViewerImage(const ViewerState* state, HWND window)
{
    if (!state->bitmap)
        return false;
    const WaitCursor wait;
    return CopyImageToClipboard(window, state->path.c_str(), state->bitmapWidth, state->bitmapHeight,
                                ExportAnimationTime(state));
}

void SaveViewerImage(const ViewerState* state, HWND window)
{
    if (!state->bitmap)
        return;
    // The dialog runs a message loop: the window may render anew, load another file or close
    // meanwhile. What is saved is what was shown when the user asked, from copies taken now.
    const std::wstring source = state->path;
    const int width = state->bitmapWidth;
    const int height = state->bitmapHeight;
    const double animationTime = ExportAnimationTime(state);
    const HWND owner = GetAncestor(window, GA_ROOT);
    SaveTarget target;
    if (!ChooseSaveTarget(owner, source.c_str(), &target))
        return;
    bool saved = false;
    {
        const WaitCursor wait;
        saved = ExportImage(source.c_str(), target.path, width, height, target.format == ExportFormat::Jpeg,
                            animationTime);
    }
    if (!saved)
        ReportSaveFailure(owner);
}

bool ViewerWindowShown(HWND window)
{
    return IsWindowVisible(window) && !IsIconic(GetAncestor(window, GA_ROOT));
}

void OnFrameTimer(ViewerState* state, HWND window)
{
    FrameGate gate;
    gate.plays = state->plays;
    gate.paused = state->clock.paused;
    gate.visible = ViewerWindowShown(window);
    gate.dragging = state->dragging;
    gate.rendering = state->rendering;
    const FrameDecision decision = DecideFrame(gate);
    if (decision == FrameDecision::Drop) {
        ++state->droppedFrames;
        SetPropW(window, kDroppedFramesProperty, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(state->droppedFrames)));
    }
    if (decision != FrameDecision::Render || !state->worker || state->viewWidth <= 0 || state->viewHeight <= 0)
        return;
    const Size box = state->actualSize ? ActualSizeBox(state->naturalWidth, state->naturalHeight)
                                       : RenderBox({state->viewWidth, state->viewHeight}, state->zoom);
    RenderRequest request = ViewRequest(state, box);
    state->requestedBoxWidth = box.width;
    state->requestedBoxHeight = box.height;
    ++state->frames;
    SetPropW(window, kFramesProperty, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(state->frames)));
    SubmitRender(*state->worker, std::move(request), ++state->generation);
    // A frame is no new view: the host does not wait for it (no kRenderingProperty).
    state->rendering = true;
}

void InvalidateNoticeBar(const ViewerState* state, HWND window)
{
    RECT client = {};
    GetClientRect(window, &client);
    const Size area = ClientImageArea(state, window);
    RECT bar = {client.left, client.top + area.height, client.right, client.bottom};
    InvalidateRect(window, &bar, FALSE);
}

void ToggleAnimation(ViewerState* state, HWND window)
{
    if (!state->plays)
        return;
    if (state->clock.paused) {
        ResumePlayback(&state->clock, WallSeconds());
        SetTimer(window, kFrameTimerId, kFramePeriodMs, nullptr);
    } else {
        // Holds the frame on screen, which an export or a copy then takes.
        PausePlayback(&state->clock, state->shownTime);
        KillTimer(window, kFrameTimerId);
    }
    InvalidateNoticeBar(state, window);
}

void SeekAnimation(ViewerState* state, HWND window, double t)
{
    KillTimer(window, kFrameTimerId);
    SeekPlayback(&state->clock, t);
    UpdateLayout(state, window, true);
    InvalidateNoticeBar(state, window);
}

void ResetPlayback(ViewerState* state, HWND window)
{
    KillTimer(window, kFrameTimerId);
    state->plays = false;
    state->clock = StartPlayback(WallSeconds());
    state->requestedTime = state->shownTime = 0.0;
}

double ExportAnimationTime(const ViewerState* state)
{
    return state->plays && state->clock.paused ? state->clock.base : -1.0;
}
