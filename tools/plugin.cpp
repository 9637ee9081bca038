// A plugin DLL loaded by path, with its exports looked up as the file manager does.
#include "tools/plugin.h"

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
