// The functions Lister calls to create, reload, command and close viewer windows.
#include "host/boundary.h"
#include "host/lister_api.h"
#include "host/module.h"
#include "host/viewer_class.h"

#include "render/animation.h"
#include "viewer/viewer_state.h"

#include <new>

namespace {

constexpr wchar_t kViewerClassName[] = L"lumetra";

// Atom of the registered window class; 0 until a registration succeeds. Only the host's
// window thread touches it.
ATOM ViewerClassAtom = 0;

bool EnsureViewerClass()
{
    if (ViewerClassAtom)
        return true;
    WNDCLASSW viewerClass = {};
    viewerClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    viewerClass.lpfnWndProc = ViewerWndProc;
    viewerClass.hInstance = PluginModule();
    viewerClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    viewerClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    viewerClass.lpszClassName = kViewerClassName;
    ViewerClassAtom = RegisterClassW(&viewerClass);
    return ViewerClassAtom != 0;
}

// The host's 8-bit file name in the ANSI code page, widened; none if it cannot be converted.
wchar_t* WidenAnsiName(const char* fileName)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, fileName, -1, nullptr, 0);
    if (length <= 0)
        return nullptr;
    wchar_t* wide = new (std::nothrow) wchar_t[static_cast<size_t>(length)];
    if (wide && MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide, length) <= 0) {
        delete[] wide;
        return nullptr;
    }
    return wide;
}

} // namespace

void UnregisterViewerClass()
{
    if (ViewerClassAtom)
        UnregisterClassW(MAKEINTATOM(ViewerClassAtom), PluginModule());
}

HWND ListLoadWUnguarded(HWND parentWindow, WCHAR* fileName, int showFlags)
{
    ViewerState* state = new (std::nothrow) ViewerState;
    if (!state)
        return nullptr;
    if (!EnsureViewerClass()) {
        delete state;
        return nullptr;
    }
    RECT parent = {};
    GetClientRect(parentWindow, &parent);
    const int width = parent.right - parent.left;
    const int height = parent.bottom - parent.top;
    HWND window = CreateWindowExW(0, MAKEINTATOM(ViewerClassAtom), L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                  parentWindow, nullptr, PluginModule(), nullptr);
    if (!window) {
        delete state;
        return nullptr;
    }

    state->lastMouseX = width / 2;
    state->lastMouseY = height / 2;
    // The scan reads the name as given; renders read the possibly cut copy.
    state->animated = DetectAnimationInFile(fileName);
    state->hostDark = (showFlags & lcp_darkmode) != 0;
    ResolveTheme(state);
    SetViewerPath(state, fileName);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));

    UpdateLayout(state, window, true);
    SetTimer(window, kThemeTimerId, kThemeTimerPeriod, nullptr);
    SetFocus(window);
    PostFitNotification(window, true);
    return window;
}

HWND ListLoadUnguarded(HWND parentWindow, char* fileName, int showFlags)
{
    wchar_t* wide = WidenAnsiName(fileName);
    if (!wide)
        return nullptr;
    HWND window = ListLoadWUnguarded(parentWindow, wide, showFlags);
    delete[] wide;
    return window;
}

int ListLoadNextWUnguarded(HWND, HWND pluginWindow, WCHAR* fileName, int showFlags)
{
    ViewerState* state = GetViewerState(pluginWindow);
    if (!state)
        return LISTPLUGIN_ERROR;
    SetViewerPath(state, fileName);
    state->animated = DetectAnimationInFile(fileName);
    state->hostDark = (showFlags & lcp_darkmode) != 0;
    state->zoom = 1.0f;
    state->scrollX = 0;
    state->scrollY = 0;
    state->shrinkOnly = true;
    ResolveTheme(state);
    UpdateLayout(state, pluginWindow, true);
    InvalidateRect(pluginWindow, nullptr, TRUE);
    PostFitNotification(pluginWindow, true);
    return state->bitmap ? LISTPLUGIN_OK : LISTPLUGIN_ERROR;
}

int ListLoadNextUnguarded(HWND parentWindow, HWND pluginWindow, char* fileName, int showFlags)
{
    wchar_t* wide = WidenAnsiName(fileName);
    if (!wide)
        return LISTPLUGIN_ERROR;
    const int result = ListLoadNextWUnguarded(parentWindow, pluginWindow, wide, showFlags);
    delete[] wide;
    return result;
}

int ListSendCommandUnguarded(HWND pluginWindow, int command, int parameter)
{
    if (command != lc_newparams)
        return LISTPLUGIN_OK;
    ViewerState* state = GetViewerState(pluginWindow);
    if (!state)
        return LISTPLUGIN_OK;
    const bool hostDark = (parameter & lcp_darkmode) != 0;
    if (hostDark != state->hostDark) {
        // A change of dark mode wins over a fit request arriving with it.
        state->hostDark = hostDark;
        RefreshTheme(state, pluginWindow);
    } else if (parameter & lcp_fittowindow) {
        ResetToFit(state, pluginWindow);
    }
    return LISTPLUGIN_OK;
}

void ListCloseWindowUnguarded(HWND pluginWindow)
{
    DestroyWindow(pluginWindow);
}

// The exports proper: each returns its documented failure result if anything was thrown.


extern "C" HWND __stdcall ListLoadW(HWND parentWindow, WCHAR* fileName, int showFlags)
{
    return Guarded<HWND>(nullptr, [&] { return ListLoadWUnguarded(parentWindow, fileName, showFlags); });
}

extern "C" HWND __stdcall ListLoad(HWND parentWindow, char* fileName, int showFlags)
{
    return Guarded<HWND>(nullptr, [&] { return ListLoadUnguarded(parentWindow, fileName, showFlags); });
}

extern "C" int __stdcall ListLoadNextW(HWND parentWindow, HWND pluginWindow, WCHAR* fileName, int showFlags)
{
    return Guarded<int>(LISTPLUGIN_ERROR, [&] { return ListLoadNextWUnguarded(parentWindow, pluginWindow, fileName, showFlags); });
}

extern "C" int __stdcall ListLoadNext(HWND parentWindow, HWND pluginWindow, char* fileName, int showFlags)
{
    return Guarded<int>(LISTPLUGIN_ERROR, [&] { return ListLoadNextUnguarded(parentWindow, pluginWindow, fileName, showFlags); });
}

extern "C" int __stdcall ListSendCommand(HWND pluginWindow, int command, int parameter)
{
    return Guarded<int>(LISTPLUGIN_OK, [&] { return ListSendCommandUnguarded(pluginWindow, command, parameter); });
}

extern "C" void __stdcall ListCloseWindow(HWND pluginWindow)
{
    Guarded<bool>(false, [&] {
        ListCloseWindowUnguarded(pluginWindow);
        return true;
    });
}
