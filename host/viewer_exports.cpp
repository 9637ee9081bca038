// The functions Lister calls to create, reload, command and close viewer windows. Each returns its
// documented failure result if anything was thrown.
#include "base/boundary.h"
#include "base/lister_api.h"
#include "viewer/viewer_life.h"

#include <memory>
#include <new>

namespace {

// The host's 8-bit file name in the ANSI code page, widened; none if it cannot be converted.
std::unique_ptr<wchar_t[]> WidenAnsiName(const char* fileName)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, fileName, -1, nullptr, 0);
    if (length <= 0)
        return nullptr;
    std::unique_ptr<wchar_t[]> wide(new (std::nothrow) wchar_t[static_cast<size_t>(length)]);
    if (wide && MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide.get(), length) <= 0)
        return nullptr;
    return wide;
}

} // namespace

extern "C" HWND __stdcall ListLoadW(HWND parentWindow, WCHAR* fileName, int showFlags)
{
    return Guarded<HWND>(nullptr, [&] { return CreateViewer(parentWindow, fileName, showFlags); });
}

extern "C" HWND __stdcall ListLoad(HWND parentWindow, char* fileName, int showFlags)
{
    return Guarded<HWND>(nullptr, [&]() -> HWND {
        const std::unique_ptr<wchar_t[]> wide = WidenAnsiName(fileName);
        return wide ? CreateViewer(parentWindow, wide.get(), showFlags) : nullptr;
    });
}

extern "C" int __stdcall ListLoadNextW(HWND, HWND pluginWindow, WCHAR* fileName, int showFlags)
{
    return Guarded<int>(LISTPLUGIN_ERROR, [&] {
        return ReloadViewer(pluginWindow, fileName, showFlags) ? LISTPLUGIN_OK : LISTPLUGIN_ERROR;
    });
}

extern "C" int __stdcall ListLoadNext(HWND, HWND pluginWindow, char* fileName, int showFlags)
{
    return Guarded<int>(LISTPLUGIN_ERROR, [&] {
        const std::unique_ptr<wchar_t[]> wide = WidenAnsiName(fileName);
        return wide && ReloadViewer(pluginWindow, wide.get(), showFlags) ? LISTPLUGIN_OK : LISTPLUGIN_ERROR;
    });
}

extern "C" int __stdcall ListSendCommand(HWND pluginWindow, int command, int parameter)
{
    // A copy that threw failed; any other command is answered as done.
    return Guarded<int>(command == lc_copy ? LISTPLUGIN_ERROR : LISTPLUGIN_OK,
                        [&] { return SendViewerCommand(pluginWindow, command, parameter); });
}

extern "C" void __stdcall ListCloseWindow(HWND pluginWindow)
{
    Guarded<bool>(false, [&] {
        CloseViewer(pluginWindow);
        return true;
    });
}
