// The life of a viewer window as the host drives it: creation over the host's window, showing
// another file, the host's commands, closing.
#include "viewer/viewer_life.h"

#include "base/lister_api.h"
#include "base/module.h"
#include "viewer/viewer_ops.h"
#include "viewer/viewer_state.h"
#include "viewer/viewer_window.h"

#include <memory>
#include <new>

namespace {

constexpr wchar_t kViewerClassName[] = L"lumetra";

// Atom of the registered window class; 0 until a registration succeeds and again after the class
// is unregistered. Only the host's window thread touches it.
ATOM viewerClassAtom = 0;

bool EnsureViewerClass()
{
    if (viewerClassAtom)
        return true;
    WNDCLASSW viewerClass = {};
    viewerClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    viewerClass.lpfnWndProc = ViewerWndProc;
    viewerClass.hInstance = PluginModule();
    viewerClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    viewerClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    viewerClass.lpszClassName = kViewerClassName;
    viewerClassAtom = RegisterClassW(&viewerClass);
    if (!viewerClassAtom && GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
        // Left by an earlier load of this library whose windows went with their parent instead of
        // being closed: its window procedure may point at code that is no longer there.
        if (UnregisterClassW(kViewerClassName, PluginModule()))
            viewerClassAtom = RegisterClassW(&viewerClass);
    }
    return viewerClassAtom != 0;
}

// What showing a file sets, at creation and at every reload: the file, the host's dark flag, a
// natural-size fit without the zoom label and the look the settings ask for. The picture of the file
// shown before goes at once; the animation scan comes with the first render.
void ShowFile(HWND window, ViewerState* state, const wchar_t* fileName, int showFlags)
{
    SetViewerPath(state, fileName);
    if (state->bitmap) {
        DeleteObject(state->bitmap);
        state->bitmap = nullptr;
    }
    state->bitmapWidth = state->bitmapHeight = 0;
    state->renderedWidth = state->renderedHeight = 0;
    state->naturalWidth = state->naturalHeight = 0.0f;
    state->animated = false;
    state->animationKnown = false;
    ResetPlayback(state, window);
    state->hostDark = (showFlags & lcp_darkmode) != 0;
    state->zoom = 1.0f;
    state->scrollX = 0;
    state->scrollY = 0;
    state->shrinkOnly = true;
    state->actualSize = false;
    HideZoomLabel(state, window);
    ResolveTheme(state);
}

} // namespace

HWND CreateViewer(HWND parent, const wchar_t* fileName, int showFlags)
{
    std::unique_ptr<ViewerState> state(new (std::nothrow) ViewerState);
    if (!state || !EnsureViewerClass())
        return nullptr;
    RECT client = {};
    GetClientRect(parent, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    HWND window = CreateWindowExW(0, MAKEINTATOM(viewerClassAtom), L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                  parent, nullptr, PluginModule(), nullptr);
    if (!window)
        return nullptr;

    state->lastMouseX = width / 2;
    state->lastMouseY = height / 2;
    // From here on the window owns the state and frees it when it is destroyed.
    ViewerState* attached = state.release();
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(attached));
    try {
        ShowFile(window, attached, fileName, showFlags);
        attached->worker = StartRenderWorker(window, kRenderDoneMessage);
        UpdateLayout(attached, window, true);
        AwaitFirstPicture(attached, window);
    } catch (...) {
        // Out of memory: the window goes, and with it its state and its render thread.
        DestroyWindow(window);
        throw;
    }
    SetTimer(window, kThemeTimerId, kThemeTimerPeriod, nullptr);
    SetFocus(window);
    TellHostFitted(attached, window, true);
    return window;
}

bool ReloadViewer(HWND window, const wchar_t* fileName, int showFlags)
{
    ViewerState* state = GetViewerState(window);
    if (!state)
        return false;
    ShowFile(window, state, fileName, showFlags);
    UpdateLayout(state, window, true);
    AwaitFirstPicture(state, window);
    InvalidateRect(window, nullptr, TRUE);
    TellHostFitted(state, window, true);
    // A drawing still rendering is taken to give a picture; one that failed within the wait is not.
    return state->bitmap != nullptr || state->rendering;
}

int SendViewerCommand(HWND window, int command, int parameter)
{
    ViewerState* state = GetViewerState(window);
    if (command == lc_copy)
        return state && CopyViewerImage(state, window) ? LISTPLUGIN_OK : LISTPLUGIN_ERROR;
    if (command != lc_newparams || !state)
        return LISTPLUGIN_OK;
    const bool hostDark = (parameter & lcp_darkmode) != 0;
    if (hostDark != state->hostDark) {
        // A change of dark mode wins over a fit request arriving with it.
        state->hostDark = hostDark;
        RefreshTheme(state, window);
    } else if (parameter & lcp_fittowindow) {
        ResetToFit(state, window);
    }
    return LISTPLUGIN_OK;
}

void CloseViewer(HWND window)
{
    DestroyWindow(window);
    // Not from DllMain, where the loader lock forbids calling into user32.
    if (viewerClassAtom && LiveViewerWindows() == 0 && UnregisterClassW(MAKEINTATOM(viewerClassAtom), PluginModule()))
        viewerClassAtom = 0;
}
