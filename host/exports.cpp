// The library's entry point and the functions Lister calls beside viewer windows: detection
// string, thumbnails and default parameters.
#include "host/boundary.h"
#include "host/lister_api.h"
#include "host/viewer_class.h"

#include "render/raster.h"

#include <cstring>

namespace {

// Offers the plugin every .svg and .svgz file; the content is not examined.
constexpr char kDetectString[] = "EXT=\"SVG\" | EXT=\"SVGZ\"";

} // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_DETACH)
        UnregisterViewerClass();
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
        int fittedWidth = 0, fittedHeight = 0;
        return RenderToDisplayBitmap(fileName, width, height, RGB(255, 255, 255), &fittedWidth, &fittedHeight,
                                     false, true, false);
    });
}

// Settings live beside the plugin file, not in the host's parameters.
extern "C" void __stdcall ListSetDefaultParams(ListDefaultParamStruct*) {}
