// The plugin's own module, as opposed to the host's.
#pragma once

#include <windows.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

inline HINSTANCE PluginModule()
{
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}
