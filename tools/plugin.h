// A plugin DLL loaded by path, with its exports looked up and called as the file manager does.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <type_traits>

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
    int(__stdcall* printW)(HWND, WCHAR*, WCHAR*, int, RECT*) = nullptr;
    // A settings folder of the host's own, made when no settings file was named; UnloadPlugin
    // removes it with what the plugin left in it.
    std::wstring temporarySettingsFolder;
};

// Loads the DLL and resolves whatever exports it has; false if the DLL does not load. Then, as the
// file manager does right after loading a plugin, hands it the host's settings file name: iniPath,
// or lsplugin.ini in a fresh temporary folder when iniPath is null.
bool LoadPlugin(const wchar_t* path, Plugin* plugin, const wchar_t* iniPath);
void UnloadPlugin(Plugin* plugin);

// Exit code of the host when an export broke the calling convention.
constexpr int kBrokenConventionExit = 3;

#if defined(__i386__)
// Pushes count 32-bit words (words[0] last, so it lies on top), calls function and writes how far
// the stack pointer ended up from where it was before the pushes: 0 when the function removed its
// arguments itself, as the system's convention (stdcall) has it, -4 x count when it left them
// (cdecl).
// The stack pointer is put back either way. Returns EDX:EAX.
extern "C" uint64_t CallMeasuringStack(const void* function, const uint32_t* words, uint32_t count,
                                       int32_t* stackDelta);
#endif

// Prints which export moved the stack pointer and by how much, and ends the host with
// kBrokenConventionExit: in a host built like the file manager the frame would now be corrupt.
[[noreturn]] void StopForBrokenConvention(const char* exportName, int32_t stackDelta);

// Calls an export through its pointer, as the file manager does. In 32-bit code a function of
// another calling convention than the system's leaves the stack pointer elsewhere than the call
// found it, which a compiled call cannot notice; this call measures it and stops the host then.
template <typename Result, typename... Params, typename... Args>
Result CallExport(const char* name, Result(__stdcall* function)(Params...), Args... args)
{
    static_assert(sizeof...(Params) == sizeof...(Args), "one argument for each parameter");
#if defined(__i386__)
    static_assert(((sizeof(Params) == 4) && ...), "the exports take 32-bit words only");
    const uint32_t words[sizeof...(Args) + 1] = {(uint32_t)(uintptr_t)(Params)args..., 0};
    int32_t stackDelta = 0;
    const uint64_t result = CallMeasuringStack(reinterpret_cast<const void*>(function), words,
                                               static_cast<uint32_t>(sizeof...(Args)), &stackDelta);
    if (stackDelta != 0)
        StopForBrokenConvention(name, stackDelta);
    if constexpr (std::is_pointer_v<Result>)
        return reinterpret_cast<Result>(static_cast<uintptr_t>(result));
    else if constexpr (!std::is_void_v<Result>)
        return static_cast<Result>(static_cast<uint32_t>(result));
#else
    // One calling convention on x64: nothing to check.
    (void)name;
    return function(static_cast<Params>(args)...);
#endif
}
