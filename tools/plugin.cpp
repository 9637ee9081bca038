// A plugin DLL loaded by path, with its exports looked up and called as the file manager does.
#include "tools/plugin.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Looks the export up by name and casts it, through void*, to the field's own pointer type. An
// export the DLL lacks leaves the field null, and the host's callers check the ones they need
// before calling.
template <typename F> void Resolve(HMODULE module, const char* name, F* function)
{
    *function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The file manager's default-parameter record, as the plugin interface lays it out.
struct DefaultParams {
    // PassDefaultParams sets this to the record's own size before handing the record over.
    int size;
    DWORD interfaceVersionLow;
    DWORD interfaceVersionHigh;
    char defaultIniName[MAX_PATH];
};

// Builds the name from the temporary path, the process id and an attempt number. CreateDirectoryW
// fails on a folder that already exists, such as one left by an earlier process with the same id,
// so the loop moves on to the next number. Returns empty after 100 failures.
std::wstring MakeTemporaryFolder()
{
    wchar_t base[MAX_PATH];
    // GetTempPathW returns the size it would need when the buffer is too small, so a length of
    // MAX_PATH or more means the path did not fit. The path it writes ends in a backslash, so the
    // name is appended directly.
    const DWORD length = GetTempPathW(MAX_PATH, base);
    if (length == 0 || length >= MAX_PATH)
        return L"";
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = std::wstring(base) + L"lumetra-host-" + std::to_wstring(GetCurrentProcessId()) +
                                    L"-" + std::to_wstring(attempt);
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
    }
    return L"";
}

void RemoveFolder(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // The "." and ".." entries carry the directory attribute too, so they are skipped
            // along with subfolders. RemoveDirectoryW below fails while any subfolder remains, and
            // the folder then stays.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// Does nothing when the DLL has no ListSetDefaultParams.
void PassDefaultParams(const Plugin& plugin, const std::wstring& iniPath)
{
    if (!plugin.setDefaultParams)
        return;
    DefaultParams params = {};
    params.size = sizeof(params);
    params.interfaceVersionLow = 20;
    params.interfaceVersionHigh = 2;
    // The name goes in the ANSI code page. Writing at most MAX_PATH - 1 bytes keeps the last byte
    // of the zeroed record as a terminator.
    WideCharToMultiByte(CP_ACP, 0, iniPath.c_str(), -1, params.defaultIniName, MAX_PATH - 1, nullptr, nullptr);
    CallExport("ListSetDefaultParams", plugin.setDefaultParams, reinterpret_cast<ListDefaultParamStruct*>(&params));
}

} // namespace

// The reset clears fields left by an earlier load. Returns false only when LoadLibraryW fails.
bool LoadPlugin(const wchar_t* path, Plugin* plugin, const wchar_t* iniPath)
{
    *plugin = Plugin{};
    plugin->module = LoadLibraryW(path);
    if (!plugin->module)
        return false;
    Resolve(plugin->module, "ListLoadW", &plugin->loadW);
    Resolve(plugin->module, "ListLoadNextW", &plugin->loadNextW);
    Resolve(plugin->module, "ListSendCommand", &plugin->sendCommand);
    Resolve(plugin->module, "ListCloseWindow", &plugin->closeWindow);
    Resolve(plugin->module, "ListGetDetectString", &plugin->getDetectString);
    Resolve(plugin->module, "ListGetPreviewBitmapW", &plugin->getPreviewBitmapW);
    Resolve(plugin->module, "ListSetDefaultParams", &plugin->setDefaultParams);
    Resolve(plugin->module, "ListPrintW", &plugin->printW);
    std::wstring ini = iniPath ? iniPath : L"";
    // If MakeTemporaryFolder returns empty, the name becomes "\lsplugin.ini".
    if (!iniPath) {
        plugin->temporarySettingsFolder = MakeTemporaryFolder();
        ini = plugin->temporarySettingsFolder + L"\\lsplugin.ini";
    }
    PassDefaultParams(*plugin, ini);
    return true;
}

// Works on a Plugin that LoadPlugin failed on, since a null module is skipped. The final reset
// makes a second call do nothing.
void UnloadPlugin(Plugin* plugin)
{
    if (plugin->module)
        FreeLibrary(plugin->module);
    if (!plugin->temporarySettingsFolder.empty())
        RemoveFolder(plugin->temporarySettingsFolder);
    *plugin = Plugin{};
}

// For example, a cdecl export taking two words leaves a delta of -8. The message is flushed first
// because _Exit need not flush streams. _Exit ends the process without destructors or atexit
// handlers.
void StopForBrokenConvention(const char* exportName, int32_t stackDelta)
{
    std::fprintf(stderr, "%s broke the calling convention: the stack pointer moved by %ld bytes across the call\n",
                 exportName, static_cast<long>(stackDelta));
    std::fflush(stderr);
    std::_Exit(kBrokenConventionExit);
}

#if defined(__i386__)
// cdecl itself. EBX keeps the stack pointer from before the pushes, through the call (callee-saved).
asm(R"(
    .text
    .globl _CallMeasuringStack
_CallMeasuringStack:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl %esp, %ebx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  call *8(%ebp)
    movl %esp, %ecx
    subl %ebx, %ecx
    movl 20(%ebp), %esi
    movl %ecx, (%esi)
    movl %ebx, %esp
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
#endif
