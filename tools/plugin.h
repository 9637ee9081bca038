// A plugin DLL loaded by path, with its exports looked up as the file manager does.
#pragma once

#include <windows.h>

struct ListDefaultParamStruct;

struct Plugin {
    HMODULE module = nullptr;
    HWND(__stdcall* loadW)(HWND, WCHAR*, int) = nullptr;
    int(__stdcall* loadNextW)(HWND, HWND, WCHAR*, int) = nullptr;
    int(__stdcall* sendCommand)(HWND, int, int) = nullptr;
    void(__stdcall* closeWindow)(HWND) = nullptr;
    void(__stdcall* getDetectString)(char*, int) = nullptr;
    HBITMAP(__stdcall* getPreviewBitmapW)(WCHAR*, int, int, char*, int) = nullptr;
    void(__stdcall* setDefaultParams)(ListDefaultParamStruct*) = nullptr;
};

// Loads the DLL and resolves whatever exports it has; false if the DLL does not load.
bool LoadPlugin(const wchar_t* path, Plugin* plugin);
void UnloadPlugin(Plugin* plugin);
