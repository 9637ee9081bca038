// Pointer, keyboard and context-menu input of the viewer window.
#include "viewer/viewer_input.h"

#include "viewer/cursors.h"
#include "viewer/pan_math.h"
#include "viewer/toolbar.h"
#include "viewer/viewer_ops.h"

#include <windowsx.h>

namespace {

constexpr WPARAM kKeyF = 0x46;
constexpr WPARAM kKeyC = 0x43;
constexpr WPARAM kKeyB = 0x42;
constexpr WPARAM kKey0 = 0x30;
// Bit 30 of a key-down's lParam: the key was down before, an auto-repeat.
constexpr LPARAM kRepeatFlag = 1 << 30;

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

// Shift turns the vertical wheel sideways, unless Ctrl asks for zoom: a touchpad's pinch arrives
// as the wheel with Ctrl.
bool IsSidewaysWheel(int keys)
{
    return (keys & MK_SHIFT) && !(keys & MK_CONTROL);
}

// A render of a large drawing takes seconds, and the notches turned meanwhile wait in the queue:
// those already there become part of this step instead of a render each. Adds the deltas of the
// message's kind (the vertical wheel zooming or turned sideways, or the horizontal wheel) up to
// the first of another kind, and moves the anchor to the latest pointer; other messages keep
// their turn.
int TakeQueuedWheel(HWND window, UINT message, bool sideways, int* screenX, int* screenY)
{
    int delta = 0;
    MSG msg;
    while (PeekMessageW(&msg, window, message, message, PM_NOREMOVE | PM_NOYIELD) &&
           (message != WM_MOUSEWHEEL || IsSidewaysWheel(GET_KEYSTATE_WPARAM(msg.wParam)) == sideways)) {
        PeekMessageW(&msg, window, message, message, PM_REMOVE | PM_NOYIELD);
        delta += GET_WHEEL_DELTA_WPARAM(msg.wParam);
        *screenX = GET_X_LPARAM(msg.lParam);
        *screenY = GET_Y_LPARAM(msg.lParam);
    }
    return delta;
}

// The same for key presses (auto-repeat) waiting behind this one: take(key) is offered each in
// turn and says whether it joins; the first it refuses keeps its place after them.
template <typename Take>
void TakeQueuedKeys(HWND window, Take take)
{
    MSG msg;
    while (PeekMessageW(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD) && take(msg.wParam))
        PeekMessageW(&msg, window, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE | PM_NOYIELD);
}

int TakeQueuedZoomKeys(HWND window)
{
    int steps = 0;
    TakeQueuedKeys(window, [&steps](WPARAM key) {
        int step = 0;
        if (!IsZoomKey(key, &step))
            return false;
        steps += step;
        return true;
    });
    return steps;
}

// Repeats of a key whose action gives the same view however often it runs (fit, actual size).
void TakeQueuedRepeats(HWND window, WPARAM key)
{
    TakeQueuedKeys(window, [key](WPARAM next) { return next == key; });
}

void PanSideways(ViewerState* state, HWND window, int delta)
{
    const Size area = ClientImageArea(state, window);
    const int pixels = TakePanPixels(&state->panRemainder, delta, PanStep(area.width, state->dpi));
    const int scrollX = ClampScroll(state->scrollX + pixels, state->bitmapWidth, area.width);
    if (scrollX == state->scrollX)
        return;
    state->scrollX = scrollX;
    InvalidateRect(window, nullptr, FALSE);
}

// The arrows, Page Up, Page Down, Home and End without Ctrl, with the pan keys queued behind them.
// Shift is read once, for all of them.
bool PanWithKeys(ViewerState* state, HWND window, PanKey first)
{
    if (!state->bitmap || GetKeyState(VK_CONTROL) < 0)
        return false;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const Size area = ClientImageArea(state, window);
    const Size bitmap = {state->bitmapWidth, state->bitmapHeight};
    Scroll scroll = ScrollAfterPanKey(first, shift, {state->scrollX, state->scrollY}, bitmap, area, state->dpi);
    TakeQueuedKeys(window, [&](WPARAM next) {
        PanKey key;
        if (!PanKeyOf(static_cast<unsigned>(next), &key))
            return false;
        scroll = ScrollAfterPanKey(key, shift, scroll, bitmap, area, state->dpi);
        return true;
    });
    if (scroll.x != state->scrollX || scroll.y != state->scrollY) {
        state->scrollX = scroll.x;
        state->scrollY = scroll.y;
        InvalidateRect(window, nullptr, FALSE);
    }
    return true;
}

// At the last pointer position when it is over the picture, else about the centre.
void ShowActualSizeAtPointer(ViewerState* state, HWND window)
{
    const Point anchor = AnchorOverPicture({state->lastMouseX, state->lastMouseY}, ClientImageArea(state, window),
                                           {state->bitmapWidth, state->bitmapHeight});
    ShowActualSize(state, window, anchor.x, anchor.y);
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

void OnMouseWheel(ViewerState* state, HWND window, int delta, int keys, int screenX, int screenY)
{
    if (!state->bitmap)
        return;
    const bool sideways = IsSidewaysWheel(keys);
    delta += TakeQueuedWheel(window, WM_MOUSEWHEEL, sideways, &screenX, &screenY);
    if (sideways) {
        // Turned towards the user (negative) it pans right, as the horizontal wheel does to the right.
        PanSideways(state, window, -delta);
        return;
    }
    POINT point = {screenX, screenY};
    ScreenToClient(window, &point);
    // The sum becomes one step of zoom x 1.1^steps, one float power as for a single message of
    // several notches, with one render, one repaint and one fit notification.
    const int steps = TakeWheelSteps(&state->wheelRemainder, delta);
    if (steps != 0)
        ApplyZoom(state, window, steps, point.x, point.y);
}

void OnMouseHorizontalWheel(ViewerState* state, HWND window, int delta)
{
    if (!state->bitmap)
        return;
    int screenX = 0, screenY = 0;
    delta += TakeQueuedWheel(window, WM_MOUSEHWHEEL, false, &screenX, &screenY);
    PanSideways(state, window, delta);
}

bool OnKeyDown(ViewerState* state, HWND window, WPARAM key, LPARAM flags)
{
    PanKey pan;
    switch (key) {
    case kKeyF:
        TakeQueuedRepeats(window, key);
        ResetToFit(state, window);
        return true;
    case kKey0:
    case VK_NUMPAD0:
        // Ctrl alone: with Alt too it is AltGr, which types a character on many keyboards.
        if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0)
            return false;
        TakeQueuedRepeats(window, key);
        ShowActualSizeAtPointer(state, window);
        return true;
    case kKeyB:
        if (GetKeyState(VK_CONTROL) < 0)
            return false;
        // A toggle acts on a press, not on the repeats of a held key.
        if (!(flags & kRepeatFlag))
            ToggleCheckerboard(window);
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
    case VK_SPACE:
        // Lister keeps Space for drawings that do not play.
        if (!state->plays || GetKeyState(VK_CONTROL) < 0)
            return false;
        if (!(flags & kRepeatFlag))
            ToggleAnimation(state, window);
        return true;
    case kKeyC:
        // Ctrl+C when Lister passes the key on; as the host's copy command, it says nothing.
        if (GetKeyState(VK_CONTROL) >= 0)
            return false;
        CopyViewerImage(state, window);
        return true;
    default:
        return PanKeyOf(static_cast<unsigned>(key), &pan) && PanWithKeys(state, window, pan);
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
    AppendMenuW(menu, withPicture, kMenuActualSize, L"&Actual Size\tCtrl+0");
    AppendMenuW(menu, withPicture, kMenuFitToWindow, L"&Fit to Window\tF");
    AppendMenuW(menu, withPicture, kMenuSaveImage,
                L"Save &Image As...");
    if (state && state->plays)
        AppendMenuW(menu, MF_STRING, kMenuPauseAnimation,
                    state->clock.paused ? L"&Play Animation\tSpace" : L"&Pause Animation\tSpace");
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
    } else if (command == kMenuActualSize) {
        if (current->bitmap)
            ShowActualSizeAtPointer(current, window);
    } else if (command == kMenuFitToWindow) {
        if (current->bitmap)
            ResetToFit(current, window);
    } else if (command == kMenuSaveImage)
        SaveViewerImage(current, window);
    else if (command == kMenuSettings)
        OpenViewerSettings(window);
    else if (command == kMenuPauseAnimation)
        ToggleAnimation(current, window);
}
