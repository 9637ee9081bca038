// The operations that change a viewer window's view: layout, zoom, fit and theme, and the two
// dialogs a window opens.
#include "viewer/viewer_ops.h"

#include "base/lister_api.h"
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

#include <cwchar>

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

// Renders the drawing at the zoom, or at its natural size, and scrolls so that the drawing point
// under the anchor stays there; repaints, tells the host the view is no longer fitted and shows
// the zoom label. A render that fails brings back the zoom and picture the window had.
void ZoomAbout(ViewerState* state, HWND window, float zoom, bool actualSize, int anchorX, int anchorY)
{
    const Size area = ClientImageArea(state, window);
    const float fx =
        AnchorFraction(anchorX, CentreMargin(area.width, state->bitmapWidth), state->scrollX, state->bitmapWidth);
    const float fy =
        AnchorFraction(anchorY, CentreMargin(area.height, state->bitmapHeight), state->scrollY, state->bitmapHeight);

    const float previousZoom = state->zoom;
    const bool previousActualSize = state->actualSize;
    const int previousScrollX = state->scrollX, previousScrollY = state->scrollY;
    state->zoom = zoom;
    state->actualSize = actualSize;
    UpdateLayout(state, window, true);
    if (!state->bitmap) {
        // The drawing rendered at the old zoom a moment ago, so this render most likely could not
        // get its memory (a 32-bit host has 2 GB of address space, and the largest rendering needs
        // 448 MB of it). Going back to the old zoom keeps the picture instead of losing it.
        state->zoom = previousZoom;
        state->actualSize = previousActualSize;
        UpdateLayout(state, window, true);
        state->scrollX = previousScrollX;
        state->scrollY = previousScrollY;
        ClampStateScroll(state, state->viewWidth, state->viewHeight);
        InvalidateRect(window, nullptr, FALSE);
        return;
    }

    state->scrollX = ScrollForAnchor(fx, state->bitmapWidth, CentreMargin(area.width, state->bitmapWidth), anchorX);
    state->scrollY = ScrollForAnchor(fy, state->bitmapHeight, CentreMargin(area.height, state->bitmapHeight), anchorY);
    ClampStateScroll(state, state->viewWidth, state->viewHeight);

    InvalidateRect(window, nullptr, FALSE);
    PostFitNotification(window, false);
    ShowZoomLabel(state, window);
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

void UpdateLayout(ViewerState* state, HWND window, bool force)
{
    // The window may have moved to a monitor of another DPI since the last layout.
    state->dpi = WindowDpi(window);
    const Size area = ClientImageArea(state, window);
    if (area.width <= 0 || area.height <= 0)
        return;
    const Size box = state->actualSize ? ActualSizeBox(state->naturalWidth, state->naturalHeight)
                                       : RenderBox(area, state->zoom);
    if (!force && state->bitmap && area.width == state->viewWidth && area.height == state->viewHeight &&
        box.width == state->bitmapWidth && box.height == state->bitmapHeight)
        return;

    if (state->bitmap) {
        DeleteObject(state->bitmap);
        state->bitmap = nullptr;
    }
    DisplayOptions options;
    options.background = PaletteFor(state->dark).background;
    options.checkerboard = state->checkerboard;
    options.dark = state->dark;
    options.checkerCell = ScaleToDpi(kCheckerCell, state->dpi);
    options.allowEnlarge = !state->shrinkOnly && !state->actualSize;
    DrawingSize natural;
    state->bitmap = RenderToDisplayBitmap(state->path.c_str(), box.width, box.height, options, &state->bitmapWidth,
                                          &state->bitmapHeight, &natural);
    state->naturalWidth = natural.width;
    state->naturalHeight = natural.height;
    ++state->renders;
    SetPropW(window, kRenderCountProperty, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(state->renders)));
    state->viewWidth = area.width;
    state->viewHeight = area.height;
    ClampStateScroll(state, area.width, area.height);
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
    PostFitNotification(window, true);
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
    if (state->bitmap)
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
    return state->bitmap && CopyImageToClipboard(window, state->path.c_str(), state->bitmapWidth, state->bitmapHeight);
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
    const HWND owner = GetAncestor(window, GA_ROOT);
    SaveTarget target;
    if (!ChooseSaveTarget(owner, source.c_str(), &target))
        return;
    if (!ExportImage(source.c_str(), target.path, width, height, target.format == ExportFormat::Jpeg))
        ReportSaveFailure(owner);
}
