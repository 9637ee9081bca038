// A plugin DLL loaded by path, with its exports looked up and called as the file manager does.
#include "tools/plugin.h"

#include <cstdio>
#include <cstdlib>

namespace {

template <typename F> void Resolve(HMODULE module, const char* name, F* function)
{
    *function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

bool LoadPlugin(const wchar_t* path, Plugin* plugin)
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
    return true;
}

void UnloadPlugin(Plugin* plugin)
{
    if (plugin->module)
        FreeLibrary(plugin->module);
    *plugin = Plugin{};
}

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
