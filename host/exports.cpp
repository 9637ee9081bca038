// The library's entry point and the functions Lister calls beside viewer windows: detection
// string, thumbnails and default parameters.
#include "base/boundary.h"
#include "base/lister_api.h"
#include "render/raster.h"
#include "settings/settings.h"

#include <cstring>

namespace {

// Offers the plugin every .svg and .svgz file; the content is not examined.
constexpr char kDetectString[] = "EXT=\"SVG\" | EXT=\"SVGZ\"";

} // namespace

// Nothing to do for any reason: the viewer class is unregistered when its last window closes,
// since user32 may not be called under the loader lock that DllMain runs in.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}

extern "C" void __stdcall ListGetDetectString(char* detectString, int maxLength)
{
    if (maxLength <= 0)
        return;
    std::strncpy(detectString, kDetectString, static_cast<size_t>(maxLength) - 1);
    detectString[maxLength - 1] = '\0';
}

// The host passes the first bytes of the file too; the file is read anew by its name instead.
extern "C" HBITMAP __stdcall ListGetPreviewBitmapW(WCHAR* fileName, int width, int height, char*, int)
{
    return Guarded<HBITMAP>(nullptr, [&] {
        // Enlarged to fill the box, transparent parts on white.
        DisplayOptions options;
        options.allowEnlarge = true;
        int fittedWidth = 0, fittedHeight = 0;
        return RenderToDisplayBitmap(fileName, width, height, options, &fittedWidth, &fittedHeight);
    });
}

// The host's settings file lies in a folder the user can write to: the settings go there when the
// plugin's own folder refuses them.
extern "C" void __stdcall ListSetDefaultParams(ListDefaultParamStruct* params)
{
    Guarded<bool>(false, [&] {
        if (!params || params->size < static_cast<int>(sizeof(ListDefaultParamStruct)))
            return false;
        const char* name = params->defaultIniName;
        // Not terminated within the record: no name at all.
        const size_t length = strnlen(name, sizeof(params->defaultIniName));
        wchar_t wide[kPathLength] = {};
        if (length == 0 || length == sizeof(params->defaultIniName) ||
            MultiByteToWideChar(CP_ACP, 0, name, static_cast<int>(length) + 1, wide, kPathLength) <= 0)
            return false;
        RememberHostIniName(wide);
        return true;
    });
}
