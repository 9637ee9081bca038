// The library's entry point and the functions Lister calls beside viewer windows: detection
// string, thumbnails and default parameters.
#include "base/boundary.h"
#include "base/lister_api.h"
#include "render/raster.h"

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

// Settings live beside the plugin file, not in the host's parameters.
extern "C" void __stdcall ListSetDefaultParams(ListDefaultParamStruct*) {}
