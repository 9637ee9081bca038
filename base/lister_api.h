// The Lister plugin interface as this plugin uses it: constants, and the exported functions, which
// host/ defines.
#pragma once

#include <windows.h>

// Commands and flags that Lister passes to ListSendCommand and the load functions.
constexpr int lc_copy = 1;
constexpr int lc_newparams = 2;
constexpr int lcp_fittowindow = 2;
constexpr int lcp_darkmode = 128;

// High word of the WM_COMMAND that sets the check mark of Lister's fit-to-window item.
constexpr WORD itm_fit = 0xFFFB;

constexpr int LISTPLUGIN_OK = 0;
constexpr int LISTPLUGIN_ERROR = 1;

// Lister's default-parameter record, passed once right after the plugin is loaded.
struct ListDefaultParamStruct {
    int size;                       // of the whole record, in bytes
    DWORD pluginInterfaceVersionLow;
    DWORD pluginInterfaceVersionHi;
    char defaultIniName[MAX_PATH];  // the host's own settings file, in the ANSI code page
};

extern "C" {
HWND __stdcall ListLoad(HWND parentWindow, char* fileName, int showFlags);
HWND __stdcall ListLoadW(HWND parentWindow, WCHAR* fileName, int showFlags);
int __stdcall ListLoadNext(HWND parentWindow, HWND pluginWindow, char* fileName, int showFlags);
int __stdcall ListLoadNextW(HWND parentWindow, HWND pluginWindow, WCHAR* fileName, int showFlags);
int __stdcall ListSendCommand(HWND pluginWindow, int command, int parameter);
void __stdcall ListCloseWindow(HWND pluginWindow);
void __stdcall ListGetDetectString(char* detectString, int maxLength);
HBITMAP __stdcall ListGetPreviewBitmapW(WCHAR* fileName, int width, int height, char* contentBuffer,
                                        int contentLength);
void __stdcall ListSetDefaultParams(ListDefaultParamStruct* params);
// Lister's Print command for the file shown in listWindow. defaultPrinter is the printer chosen in
// the file manager, or null for the system's default; printFlags is reserved (0); margins are the
// left, top, right and bottom margins in tenths of a millimetre.
int __stdcall ListPrint(HWND listWindow, char* fileToPrint, char* defaultPrinter, int printFlags, RECT* margins);
int __stdcall ListPrintW(HWND listWindow, WCHAR* fileToPrint, WCHAR* defaultPrinter, int printFlags, RECT* margins);
}
