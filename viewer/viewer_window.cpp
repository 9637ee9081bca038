// The window procedure of the viewer window: a dispatcher from messages to the operations.
#include "viewer/viewer_window.h"

#include "base/boundary.h"
#include "viewer/viewer_input.h"
#include "viewer/viewer_ops.h"
#include "viewer/viewer_paint.h"

#include <windowsx.h>

namespace {

// Viewer windows of the process that exist, whether they have a state or not. All live on the
// host's window thread.
int liveViewerWindows = 0;

// Tears the window's state down in order: the timers stop first, then the render on its way, then
// the properties and user data go, and only then are the bitmap and state freed.
LRESULT OnDestroy(HWND window, ViewerState* state)
{
    // A window that never got a state has nothing to free.
    if (!state)
        return 0;
    KillTimer(window, kThemeTimerId);
    KillTimer(window, kLabelTimerId);
    KillTimer(window, kFrameTimerId);
    // The render on its way stops; its thread touches nothing of this window afterwards.
    StopViewerRenders(state, window);
    RemovePropW(window, kRenderCountProperty);
    RemovePropW(window, kFramesProperty);
    RemovePropW(window, kDroppedFramesProperty);
    // The user data is cleared before the delete below, so the window no longer holds the state's
    // address once it is freed.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (state->bitmap)
        DeleteObject(state->bitmap);
    delete state;
    return 0;
}

// State may be none here, and PaintViewer paints the placeholder then.
LRESULT OnPaint(HWND window, const ViewerState* state)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc) {
        RECT client = {};
        GetClientRect(window, &client);
        // The dpi stored at the last layout keeps the paint in step with the layout; a window
        // without a state asks the system instead.
        PaintViewer(dc, state, client, state ? state->dpi : WindowDpi(window));
    }
    EndPaint(window, &paint);
    return 0;
}

LRESULT DispatchViewerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ViewerState* state = GetViewerState(window);
    // Pointer positions are signed 16-bit words: negative left of or above the window.
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
    // The count runs from WM_NCCREATE to WM_NCDESTROY, and both break to DefWindowProcW, which
    // creation needs to go on.
    case WM_NCCREATE:
        ++liveViewerWindows;
        break;
    case WM_NCDESTROY:
        --liveViewerWindows;
        break;
    case WM_DESTROY:
        return OnDestroy(window, state);
    case WM_SIZE:
        if (state) {
            UpdateLayout(state, window, false);
            // FALSE skips erasing, since the paint fills the background around the picture itself.
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_PAINT:
        return OnPaint(window, state);
    case WM_ERASEBKGND:
        // Reports the background as erased, so nothing is drawn before WM_PAINT fills it.
        return 1;
    case WM_TIMER:
        if (state && wParam == kThemeTimerId) {
            RefreshTheme(state, window);
            return 0;
        }
        if (state && wParam == kLabelTimerId) {
            FadeZoomLabel(state, window);
            return 0;
        }
        if (state && wParam == kFrameTimerId) {
            OnFrameTimer(state, window);
            return 0;
        }
        break;
    case WM_SETCURSOR:
        // Only the client area gets the viewer's cursor; the default handling sets the border's
        // resize cursors.
        if (state && LOWORD(lParam) == HTCLIENT) {
            SetViewerCursor(state);
            return 1;
        }
        break;
    case WM_LBUTTONDOWN:
        if (state)
            OnLeftButtonDown(state, window, x, y);
        return 0;
    case WM_MOUSEMOVE:
        if (state)
            OnMouseMove(state, window, x, y, (wParam & MK_LBUTTON) != 0);
        return 0;
    case WM_LBUTTONUP:
        if (state)
            OnLeftButtonUp(state);
        return 0;
    case WM_CAPTURECHANGED:
        if (state)
            OnCaptureChanged(state);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (state)
            OnLeftButtonDoubleClick(state, window, x, y);
        return 0;
    case WM_MOUSEWHEEL:
        if (state)
            OnMouseWheel(state, window, GET_WHEEL_DELTA_WPARAM(wParam), GET_KEYSTATE_WPARAM(wParam), x, y);
        return 0;
    case WM_MOUSEHWHEEL:
        if (state)
            OnMouseHorizontalWheel(state, window, GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_KEYDOWN:
        // Keys the viewer does not take fall through to the default handling.
        if (state && OnKeyDown(state, window, wParam, lParam))
            return 0;
        break;
    case WM_GETDLGCODE:
        // Asks for every key and character, so that arrows and Tab reach WM_KEYDOWN in a dialog
        // host too.
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case kRenderDoneMessage:
        if (state)
            TakeRenderedPicture(state, window);
        return 0;
    case kSeekAnimationMessage:
        if (state)
            SeekAnimation(state, window, static_cast<double>(wParam) / 1000.0);
        return 0;
    case WM_CONTEXTMENU:
        if (state) {
            // x and y come in screen coordinates, and are both -1 when the menu is opened from the
            // keyboard.
            OnContextMenu(window, x, y);
            return 0;
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int LiveViewerWindows()
{
    return liveViewerWindows;
}

LRESULT CALLBACK ViewerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Guarded<LRESULT>(0, [&] { return DispatchViewerMessage(window, message, wParam, lParam); });
}
