// Pointer, keyboard and context-menu input of the viewer window.
#include "viewer/viewer_input.h"

#include "viewer/cursors.h"
#include "viewer/toolbar.h"
#include "viewer/viewer_ops.h"

#include <windowsx.h>

namespace {

constexpr WPARAM kKeyF = 0x46;
constexpr WPARAM kKeyC = 0x43;

// Runs the action of the active toolbar button under the client point, if there is one.
bool PressToolbarButtonAt(ViewerState* state, HWND window, int x, int y)
{
    RECT client = {};
    GetClientRect(window, &client);
    const std::optional<ToolbarButton> button = ToolbarButtonAt(client.right, x, y, state->bitmap != nullptr, state->dpi);
    if (button)
        RunToolbarButton(state, window, *button);
    return button.has_value();
}

bool IsZoomKey(WPARAM key, int* step)
{
    switch (key) {
    case VK_ADD:
    case VK_OEM_PLUS:
        *step = 1;
        return true;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        *step = -1;
        return true;
    default:
        return false;
    }
}

// A render of a large drawing takes seconds, and the notches turned meanwhile wait in the queue:
// those already there become part of this step instead of a render each. Adds their deltas and
// moves the anchor to the latest pointer; only wheel messages are taken, others keep their turn.
int TakeQueuedWheel(HWND window, int* screenX, int* screenY)
{
    int delta = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE)) {
        delta += GET_WHEEL_DELTA_WPARAM(msg.wParam);
        *screenX = GET_X_LPARAM(msg.lParam);
        *screenY = GET_Y_LPARAM(msg.lParam);
    }
    return delta;
}

// The same for zoom key presses (auto-repeat) waiting behind this one, up to the first other key
// press, which keeps its place after them.
int TakeQueuedZoomKeys(HWND window)
{
    int steps = 0;
    MSG msg;
    int step = 0;
    while (PeekMessageW(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD) &&
           IsZoomKey(msg.wParam, &step)) {
        PeekMessageW(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE | PM_NOYIELD);
        steps += step;
    }
    return steps;
}

} // namespace

void OnLeftButtonDown(ViewerState* state, HWND window, int x, int y)
{
    if (PressToolbarButtonAt(state, window, x, y) || !state->bitmap)
        return;
    SetFocus(window);
    // A drag starts even when nothing can move; the clamp keeps the view still then.
    state->dragStartScrollX = state->scrollX;
    state->dragStartScrollY = state->scrollY;
    state->dragging = true;
    state->dragStartX = x;
    state->dragStartY = y;
    SetCapture(window);
}

void OnMouseMove(ViewerState* state, HWND window, int x, int y, bool leftButtonDown)
{
    state->lastMouseX = x;
    state->lastMouseY = y;
    if (!state->dragging)
        return;
    // The button came up where this window did not hear of it.
    if (!leftButtonDown) {
        OnLeftButtonUp(state);
        return;
    }
    // Recomputed from the start of the drag each time, so pulling past an edge and back resumes at once.
    const Size area = ClientImageArea(state, window);
    state->scrollX = ClampScroll(state->dragStartScrollX + state->dragStartX - x, state->bitmapWidth, area.width);
    state->scrollY = ClampScroll(state->dragStartScrollY + state->dragStartY - y, state->bitmapHeight, area.height);
    InvalidateRect(window, nullptr, FALSE);
}

void OnLeftButtonUp(ViewerState* state)
{
    if (!state->dragging)
        return;
    state->dragging = false;
    ReleaseCapture();
}

void OnCaptureChanged(ViewerState* state)
{
    state->dragging = false;
}

void OnLeftButtonDoubleClick(ViewerState* state, HWND window, int x, int y)
{
    if (!state->bitmap || PressToolbarButtonAt(state, window, x, y))
        return;
    ResetToFit(state, window);
}

void OnMouseWheel(ViewerState* state, HWND window, int delta, int screenX, int screenY)
{
    if (!state->bitmap)
        return;
    delta += TakeQueuedWheel(window, &screenX, &screenY);
    POINT point = {screenX, screenY};
    ScreenToClient(window, &point);
    // The sum becomes one step of zoom x 1.1^steps, one float power as for a single message of
    // several notches, with one render, one repaint and one fit notification.
    const int steps = TakeWheelSteps(&state->wheelRemainder, delta);
    if (steps != 0)
        ApplyZoom(state, window, steps, point.x, point.y);
}

bool OnKeyDown(ViewerState* state, HWND window, WPARAM key)
{
    switch (key) {
    case kKeyF:
        ResetToFit(state, window);
        return true;
    case VK_ADD:
    case VK_OEM_PLUS:
    case VK_SUBTRACT:
    case VK_OEM_MINUS: {
        int step = 0;
        IsZoomKey(key, &step);
        const int steps = step + TakeQueuedZoomKeys(window);
        if (steps != 0)
            ApplyZoom(state, window, steps, state->lastMouseX, state->lastMouseY);
        return true;
    }
    case kKeyC:
        // Ctrl+C when Lister passes the key on; as the host's copy command, it says nothing.
        if (GetKeyState(VK_CONTROL) >= 0)
            return false;
        CopyViewerImage(state, window);
        return true;
    default:
        return false;
    }
}

void SetViewerCursor(const ViewerState* state)
{
    const bool pannable =
        state->bitmap && (state->bitmapWidth > state->viewWidth || state->bitmapHeight > state->viewHeight);
    if (state->dragging)
        SetCursor(GetHandCursors().closed);
    else if (pannable)
        SetCursor(GetHandCursors().open);
    else
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void OnContextMenu(HWND window, int screenX, int screenY)
{
    POINT at = {screenX, screenY};
    if (screenX == -1 && screenY == -1) {
        at = {8, 8};
        ClientToScreen(window, &at);
    }
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    const ViewerState* state = GetViewerState(window);
    const UINT withPicture = state && state->bitmap ? MF_STRING : MF_STRING | MF_GRAYED;
    AppendMenuW(menu, withPicture, kMenuCopyImage, L"&Copy Image\tCtrl+C");
    AppendMenuW(menu, withPicture, kMenuSaveImage,
                L"Save &Image As...");
    AppendMenuW(menu, MF_STRING, kMenuSettings, L"&Settings...");
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr));
    DestroyMenu(menu);

    // The menu ran its own message loop: the window may have lost its state meanwhile.
    ViewerState* current = GetViewerState(window);
    if (!current)
        return;
    if (command == kMenuCopyImage) {
        if (current->bitmap && !CopyViewerImage(current, window))
            MessageBoxW(GetAncestor(window, GA_ROOT), L"Could not copy the image.", L"Copy Image",
                        MB_OK | MB_ICONERROR);
    } else if (command == kMenuSaveImage)
        SaveViewerImage(current, window);
    else if (command == kMenuSettings)
        OpenViewerSettings(window);
}
