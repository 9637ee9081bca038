// lumetra-host: a stand-in for Lister that loads a plugin DLL by path and calls its exports.
//
//   lumetra-host thumb <plugin> <file.svg> <width> <height> <out.png> [--ini <file>]
//   lumetra-host view <plugin> <file.svg> [--size WxH] [--dark] [--script "<steps>"] [--shot out.png] [--ini <file>]
//
// Like the file manager, the host hands the plugin the name of its own settings file right after
// loading it: the --ini file, or lsplugin.ini in a temporary folder removed at the end.
//
// Exit codes: 0 done, 1 the plugin returned no picture, 2 bad usage or the plugin would not load.
#include "tools/plugin.h"
#include "tools/png_out.h"
#include "tools/view_mode.h"

#include <climits>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// The file manager gives each of its threads a 1 MB stack; so does this host.
constexpr SIZE_T kThreadStack = 1 << 20;

int Usage()
{
    std::fprintf(stderr, "usage: lumetra-host thumb <plugin> <file.svg> <width> <height> <out.png> [--ini <file>]\n"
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

int RunThumb(int argc, wchar_t** argv)
{
    const wchar_t* ini = nullptr;
    if (argc == 9 && std::wcscmp(argv[7], L"--ini") == 0)
        ini = argv[8];
    else if (argc != 7)
        return Usage();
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
    HANDLE thread = CreateThread(nullptr, kThreadStack, ThumbThread, &request, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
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
        DeleteObject(request.result);
    } else {
        std::printf("bitmap: none\n");
    }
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
