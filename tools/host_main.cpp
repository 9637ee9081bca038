// lumetra-host: a stand-in for Lister that loads a plugin DLL by path and calls its exports.
//
//   lumetra-host thumb <plugin> <file.svg> <width> <height> <out.png> [--ini <file>] [--reference <picture.png>]
//   lumetra-host view <plugin> <file.svg> [--size WxH] [--dark] [--script "<steps>"] [--shot out.png] [--ini <file>]
//
// Like the file manager, the host hands the plugin the name of its own settings file right after
// loading it: the --ini file, or lsplugin.ini in a temporary folder removed at the end.
//
// Exit codes: 0 done, 1 the plugin returned no picture, 2 bad usage or the plugin would not load.
#include "tools/picture_compare.h"
#include "tools/plugin.h"
#include "tools/png_out.h"
#include "tools/view_mode.h"

#include <plutovg.h>

#include <climits>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The file manager gives each of its threads a 1 MB stack; so does this host.
constexpr SIZE_T kThreadStack = 1 << 20;

// A channel that differs by more than this between thumbnail and reference counts as a difference.
constexpr int kReferenceTolerance = 32;

int Usage()
{
    std::fprintf(stderr, "usage: lumetra-host thumb <plugin> <file.svg> <width> <height> <out.png> [--ini <file>] "
                         "[--reference <picture.png>]\n"
                         "       lumetra-host view <plugin> <file.svg> [--size WxH] [--dark] [--script \"<steps>\"] "
                         "[--shot out.png] [--ini <file>]\n");
    return 2;
}

bool ParseInt(const wchar_t* text, int* value)
{
    wchar_t* end = nullptr;
    const long parsed = std::wcstol(text, &end, 10);
    if (end == text || *end != L'\0' || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

struct ThumbRequest {
    const Plugin* plugin;
    std::wstring file;
    int width;
    int height;
    HBITMAP result;
};

DWORD WINAPI ThumbThread(void* parameter)
{
    auto* request = static_cast<ThumbRequest*>(parameter);
    request->result = CallExport("ListGetPreviewBitmapW", request->plugin->getPreviewBitmapW, &request->file[0],
                                 request->width, request->height, nullptr, 0);
    return 0;
}

// Prints how many pixels of the thumbnail (none: a white picture) differ from the reference, both
// laid on white; false if the reference cannot be read.
bool PrintReferenceDifference(HBITMAP thumbnail, const wchar_t* referencePath)
{
    plutovg_surface_t* reference = ReadPng(referencePath);
    if (!reference) {
        std::fprintf(stderr, "cannot read the reference picture\n");
        return false;
    }
    std::vector<unsigned char> pixels;
    PictureView ours = {nullptr, 0, 0, 0, true};
    if (thumbnail && ReadBitmapPixels(thumbnail, &pixels, &ours.width, &ours.height)) {
        ours.pixels = pixels.data();
        ours.stride = ours.width * 4;
    }
    const PictureView theirs = {plutovg_surface_get_data(reference), plutovg_surface_get_width(reference),
                                plutovg_surface_get_height(reference), plutovg_surface_get_stride(reference), false};
    const PictureDifference difference = CompareOnWhite(ours, theirs, kReferenceTolerance);
    plutovg_surface_destroy(reference);
    std::printf("differing: %lld of %lld\n", difference.differing, difference.total);
    return true;
}

int RunThumb(int argc, wchar_t** argv)
{
    const wchar_t* ini = nullptr;
    const wchar_t* reference = nullptr;
    if (argc < 7 || argc % 2 == 0)
        return Usage();
    for (int index = 7; index + 1 < argc; index += 2) {
        if (std::wcscmp(argv[index], L"--ini") == 0)
            ini = argv[index + 1];
        else if (std::wcscmp(argv[index], L"--reference") == 0)
            reference = argv[index + 1];
        else
            return Usage();
    }
    ThumbRequest request = {nullptr, argv[3], 0, 0, nullptr};
    if (!ParseInt(argv[4], &request.width) || !ParseInt(argv[5], &request.height))
        return Usage();

    Plugin plugin;
    if (!LoadPlugin(argv[2], &plugin, ini) || !plugin.getDetectString || !plugin.getPreviewBitmapW) {
        std::fprintf(stderr, "cannot load the plugin or its exports\n");
        UnloadPlugin(&plugin);
        return 2;
    }
    char detect[1024] = {};
    CallExport("ListGetDetectString", plugin.getDetectString, detect, static_cast<int>(sizeof(detect)));
    std::printf("detect: %s\n", detect);

    // The file manager asks for thumbnails off its UI thread.
    request.plugin = &plugin;
    HANDLE thread =
        CreateThread(nullptr, kThreadStack, ThumbThread, &request, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        UnloadPlugin(&plugin);
        return 2;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);

    int status = 1;
    if (request.result) {
        BITMAP info = {};
        GetObjectW(request.result, sizeof(info), &info);
        std::printf("bitmap: %dx%d\n", static_cast<int>(info.bmWidth), static_cast<int>(info.bmHeight));
        status = WriteBitmapPng(request.result, argv[6]) ? 0 : 2;
        if (status != 0)
            std::fprintf(stderr, "cannot write the PNG file\n");
    } else {
        std::printf("bitmap: none\n");
    }
    if (reference && !PrintReferenceDifference(request.result, reference))
        status = 2;
    if (request.result)
        DeleteObject(request.result);
    std::fflush(stdout);
    UnloadPlugin(&plugin);
    return status;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    // Total Commander is DPI-aware: on a screen scaled above 100 % its plugins' windows get the
    // screen's DPI rather than a stretched 96.
    SetProcessDPIAware();
    if (argc >= 2 && std::wcscmp(argv[1], L"thumb") == 0)
        return RunThumb(argc, argv);
    if (argc >= 2 && std::wcscmp(argv[1], L"view") == 0)
        return RunView(argc, argv);
    return Usage();
}
