// The window procedure of the viewer window: a dispatcher from messages to the operations.
#include "viewer/viewer_paint.h"
#include "viewer/viewer_state.h"

namespace {

LRESULT OnDestroy(HWND window, ViewerState* state)
{
    if (!state)
        return 0;
    KillTimer(window, kThemeTimerId);
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (state->bitmap)
        DeleteObject(state->bitmap);
    delete state;
    return 0;
}

LRESULT OnPaint(HWND window, const ViewerState* state)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc) {
        RECT client = {};
        GetClientRect(window, &client);
        PaintViewer(dc, state, client);
    }
    EndPaint(window, &paint);
    return 0;
}

} // namespace

LRESULT CALLBACK ViewerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ViewerState* state = GetViewerState(window);
    switch (message) {
    case WM_DESTROY:
        return OnDestroy(window, state);
    case WM_SIZE:
        if (state) {
            UpdateLayout(state, window, false);
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_PAINT:
        return OnPaint(window, state);
    case WM_ERASEBKGND:
        return 1;
    case WM_TIMER:
        if (state && wParam == kThemeTimerId) {
            RefreshTheme(state, window);
            return 0;
        }
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
