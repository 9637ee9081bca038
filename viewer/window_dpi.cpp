// A window's DPI, as the viewer scales its toolbar and texts by it.
#include "viewer/window_dpi.h"

#include "viewer/view_math.h"

int WindowDpi(HWND window)
{
    // Looked up at run time: systems before Windows 10 1607 have no GetDpiForWindow.
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    int dpi = getDpiForWindow ? static_cast<int>(getDpiForWindow(window)) : 0;
    if (dpi <= 0) {
        HDC dc = GetDC(window);
        dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 0;
        ReleaseDC(window, dc);
    }
    return dpi > 0 ? dpi : kBaseDpi;
}
