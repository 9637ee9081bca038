// The functions Lister calls to create, reload, command, print and close viewer windows. Each
// returns its documented failure result if anything was thrown.
#include "base/boundary.h"
#include "base/lister_api.h"
#include "dialogs/print_dialog.h"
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

// The print dialog belongs to Lister's own window; the file is printed as it is on disk, not as
// the window shows it. A cancel is no failure.
int PrintForLister(HWND listWindow, const wchar_t* fileName, const wchar_t* printerName, RECT* margins)
{
    const HWND owner = IsWindow(listWindow) ? GetAncestor(listWindow, GA_ROOT) : nullptr;
    return PrintWithDialog(owner, fileName, printerName, margins) == PrintOutcome::Failed ? LISTPLUGIN_ERROR
                                                                                           : LISTPLUGIN_OK;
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

// The flags are reserved by Lister and say nothing yet.
extern "C" int __stdcall ListPrintW(HWND listWindow, WCHAR* fileToPrint, WCHAR* defaultPrinter, int, RECT* margins)
{
    return Guarded<int>(LISTPLUGIN_ERROR, [&] {
        return fileToPrint ? PrintForLister(listWindow, fileToPrint, defaultPrinter, margins) : LISTPLUGIN_ERROR;
    });
}

extern "C" int __stdcall ListPrint(HWND listWindow, char* fileToPrint, char* defaultPrinter, int, RECT* margins)
{
    return Guarded<int>(LISTPLUGIN_ERROR, [&] {
        const std::unique_ptr<wchar_t[]> file = fileToPrint ? WidenAnsiName(fileToPrint) : nullptr;
        const std::unique_ptr<wchar_t[]> printer = defaultPrinter ? WidenAnsiName(defaultPrinter) : nullptr;
        if (!file || (defaultPrinter && !printer))
            return LISTPLUGIN_ERROR;
        return PrintForLister(listWindow, file.get(), printer.get(), margins);
    });
}
