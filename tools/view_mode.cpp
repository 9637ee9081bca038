// The stand-in host's viewer mode: a top-level window standing in for Lister.
//
// The window hosts the plugin's viewer window over its whole client area, prints every fit
// notification as "fit <low word>", runs the script steps, and with --shot saves its client
// area as PNG and closes. Steps, separated by ';':
//   size W H          resize the client area
//   next <file>       ListLoadNextW
//   cmd <c> <p>       ListSendCommand
//   wait <ms>         let messages and timers run
#include "tools/view_mode.h"

#include "tools/plugin.h"
#include "tools/png_out.h"

#include <cstdio>
#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kHostClass[] = L"lumetra-host-lister";
constexpr WORD kItmFit = 0xFFFB;
constexpr int kDarkModeFlag = 128;

struct ViewHost {
    Plugin plugin;
    HWND frame = nullptr;
    HWND viewer = nullptr;
};

ViewHost* host = nullptr;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == kItmFit) {
            std::printf("fit %u\n", static_cast<unsigned>(LOWORD(wParam)));
            std::fflush(stdout);
            return 0;
        }
        break;
    case WM_SIZE:
        // Lister keeps the plugin's window over its whole client area.
        if (host && host->viewer)
            MoveWindow(host->viewer, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (host && host->viewer)
            SetFocus(host->viewer);
        return 0;
    case WM_CLOSE:
        if (host && host->viewer) {
            host->plugin.closeWindow(host->viewer);
            host->viewer = nullptr;
        }
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Handles whatever is queued, then returns.
void PumpPending()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void PumpFor(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpPending();
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
    }
}

void ResizeClient(HWND frame, int width, int height)
{
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(frame, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
}

bool SaveClientArea(HWND frame, const wchar_t* path)
{
    RECT client;
    GetClientRect(frame, &client);
    HDC source = GetDC(frame);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP shot = CreateCompatibleBitmap(source, client.right, client.bottom);
    bool ok = false;
    if (memory && shot) {
        HGDIOBJ previous = SelectObject(memory, shot);
        BitBlt(memory, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        ok = WriteBitmapPng(shot, path);
    }
    if (shot)
        DeleteObject(shot);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(frame, source);
    return ok;
}

std::wstring Trim(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return L"";
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// Runs one step; false (with a message) when it cannot be understood.
bool RunStep(const std::wstring& step, int showFlags)
{
    std::wistringstream words(step);
    std::wstring verb;
    words >> verb;
    if (verb == L"size") {
        int width = 0, height = 0;
        if (!(words >> width >> height))
            return false;
        ResizeClient(host->frame, width, height);
    } else if (verb == L"next") {
        std::wstring file = Trim(step.substr(4));
        const int result = host->plugin.loadNextW(host->frame, host->viewer, &file[0], showFlags);
        std::printf("next %d\n", result);
    } else if (verb == L"cmd") {
        int command = 0, parameter = 0;
        if (!(words >> command >> parameter))
            return false;
        host->plugin.sendCommand(host->viewer, command, parameter);
    } else if (verb == L"wait") {
        int milliseconds = 0;
        if (!(words >> milliseconds) || milliseconds < 0)
            return false;
        PumpFor(static_cast<DWORD>(milliseconds));
    } else {
        return false;
    }
    PumpPending();
    return true;
}

bool ParseSize(const wchar_t* text, int* width, int* height)
{
    return std::swscanf(text, L"%dx%d", width, height) == 2 && *width > 0 && *height > 0;
}

int ViewUsage()
{
    std::fprintf(stderr, "usage: lumetra-host view <plugin> <file.svg> [--size WxH] [--dark] "
                         "[--script \"<steps>\"] [--shot out.png]\n");
    return 2;
}

} // namespace

int RunView(int argc, wchar_t** argv)
{
    if (argc < 4)
        return ViewUsage();
    int width = 1024, height = 768;
    bool dark = false;
    const wchar_t* script = nullptr;
    const wchar_t* shot = nullptr;
    for (int i = 4; i < argc; ++i) {
        const std::wstring option = argv[i];
        if (option == L"--dark")
            dark = true;
        else if (option == L"--size" && i + 1 < argc && ParseSize(argv[i + 1], &width, &height))
            ++i;
        else if (option == L"--script" && i + 1 < argc)
            script = argv[++i];
        else if (option == L"--shot" && i + 1 < argc)
            shot = argv[++i];
        else
            return ViewUsage();
    }

    static ViewHost view;
    host = &view;
    if (!LoadPlugin(argv[2], &view.plugin) || !view.plugin.loadW || !view.plugin.loadNextW ||
        !view.plugin.sendCommand || !view.plugin.closeWindow) {
        std::fprintf(stderr, "cannot load the plugin or its viewer exports\n");
        UnloadPlugin(&view.plugin);
        return 2;
    }

    WNDCLASSW frameClass = {};
    frameClass.lpfnWndProc = FrameProc;
    frameClass.hInstance = GetModuleHandleW(nullptr);
    frameClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frameClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    frameClass.lpszClassName = kHostClass;
    RegisterClassW(&frameClass);
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
    view.frame = CreateWindowExW(0, kHostClass, L"lumetra-host", WS_OVERLAPPEDWINDOW, 0, 0, rect.right - rect.left,
                                 rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!view.frame) {
        UnloadPlugin(&view.plugin);
        return 2;
    }
    ShowWindow(view.frame, SW_SHOW);
    UpdateWindow(view.frame);

    const int showFlags = dark ? kDarkModeFlag : 0;
    std::wstring file = argv[3];
    view.viewer = view.plugin.loadW(view.frame, &file[0], showFlags);
    std::printf("load %s\n", view.viewer ? "window" : "none");
    std::fflush(stdout);
    int status = view.viewer ? 0 : 1;
    PumpPending();

    if (view.viewer && script) {
        std::wstringstream steps(script);
        std::wstring step;
        while (std::getline(steps, step, L';')) {
            step = Trim(step);
            if (step.empty())
                continue;
            if (!RunStep(step, showFlags)) {
                std::fprintf(stderr, "cannot run step: %ls\n", step.c_str());
                status = 2;
                break;
            }
            std::fflush(stdout);
        }
    }

    if (shot || script) {
        UpdateWindow(view.frame);
        PumpFor(50);
        if (shot && !SaveClientArea(view.frame, shot)) {
            std::fprintf(stderr, "cannot write the screenshot\n");
            status = 2;
        }
        SendMessageW(view.frame, WM_CLOSE, 0, 0);
        PumpPending();
    } else {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    std::fflush(stdout);
    UnloadPlugin(&view.plugin);
    return status;
}
