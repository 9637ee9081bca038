// Pointer, keyboard and context-menu input of the viewer window.
#include "viewer/viewer_input.h"

#include "viewer/cursors.h"
#include "viewer/toolbar.h"
#include "viewer/viewer_ops.h"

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

void OnMouseMove(ViewerState* state, HWND window, int x, int y)
{
    state->lastMouseX = x;
    state->lastMouseY = y;
    if (!state->dragging)
        return;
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
    POINT point = {screenX, screenY};
    ScreenToClient(window, &point);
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
        ApplyZoom(state, window, 1, state->lastMouseX, state->lastMouseY);
        return true;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        ApplyZoom(state, window, -1, state->lastMouseX, state->lastMouseY);
        return true;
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
