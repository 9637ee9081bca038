// How long the file manager's window thread is held by the viewer: the longest single call into the
// plugin on that thread (a message dispatched or sent, an export) through what a person does with a
// large drawing, and how long until the picture is there.
//
// The window's thread runs this section's own message loop, which times every dispatch. A step is
// done when the window has the picture it asked for: the window property lumetra.rendering is gone
// (a plugin that renders before it returns never sets it, and its pictures are there at once).
// Close and cancel are measured as a person meets them: a close requested while a render runs (a
// message posted by another thread 200 ms into a render at the cap) waits for the window thread's
// current call before the window goes. The same source builds against a plugin without a render
// worker, for the figures before it.
#include "bench/sections.h"

#include "base/lister_api.h"
#include "viewer/viewer_ops.h"

#if __has_include("render/render_worker.h")
#include "render/render_worker.h"
#define LUMETRA_BENCH_RENDER_WORKER 1
#endif

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

namespace {

constexpr wchar_t kParentClass[] = L"lumetra-bench-ui";
constexpr wchar_t kRenderingProperty[] = L"lumetra.rendering";
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Where 20 resize steps lead, as a drag of the window's edge.
constexpr int kResizedWidth = 1200;
constexpr int kResizedHeight = 800;
constexpr int kResizeSteps = 20;
constexpr DWORD kResizeStepMs = 16;
constexpr int kBurstNotches = 15;
// Enough notches to reach the largest zoom from a fitted drawing in one burst.
constexpr int kCapNotches = 25;
// Posted by another thread: the parent closes the viewer window, as Lister does when its window
// is closed.
constexpr UINT kCloseMessage = WM_APP + 40;
constexpr DWORD kCloseAfterMs = 200;

struct Trace {
    double longestMs = 0;
    std::string longest;
};

Trace trace;
HWND viewer = nullptr;
// Seconds (Now) when the close message was posted and when the window had gone.
std::atomic<double> closePostedAt{0};
double closedAt = 0;
double closeCallStartedAt = 0;

template <typename Call>
LRESULT Timed(const char* what, Call call)
{
    const double start = Now();
    const LRESULT result = call();
    const double ms = (Now() - start) * 1e3;
    if (ms > trace.longestMs) {
        trace.longestMs = ms;
        trace.longest = what;
    }
    return result;
}

const char* MessageName(UINT message)
{
    switch (message) {
    case WM_PAINT:
        return "WM_PAINT";
    case WM_TIMER:
        return "WM_TIMER";
    case WM_MOUSEWHEEL:
        return "WM_MOUSEWHEEL";
    case WM_KEYDOWN:
        return "WM_KEYDOWN";
    case kCloseMessage:
        return "close";
    default:
        return message >= WM_APP ? "WM_APP (a picture rendered)" : "another message";
    }
}

void PumpTimed()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        Timed(MessageName(msg.message), [&] { return DispatchMessageW(&msg); });
    }
}

void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    do {
        PumpTimed();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
    PumpTimed();
}

// Handles messages until the window has the picture it asked for and has painted it.
void WaitForPicture()
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpTimed();
        if (!viewer || !IsWindow(viewer) || !GetPropW(viewer, kRenderingProperty) || GetTickCount() - start > 600000)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    if (viewer && IsWindow(viewer))
        Timed("WM_PAINT", [] { return static_cast<LRESULT>(UpdateWindow(viewer)); });
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kCloseMessage) {
        if (viewer) {
            closeCallStartedAt = Now();
            ListCloseWindow(viewer);
            viewer = nullptr;
        }
        closedAt = Now();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateParent()
{
    WNDCLASSW parentClass = {};
    parentClass.lpfnWndProc = ParentProc;
    parentClass.hInstance = GetModuleHandleW(nullptr);
    parentClass.lpszClassName = kParentClass;
    RegisterClassW(&parentClass);
    return CreateWindowExW(0, kParentClass, L"lumetra bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

unsigned Renders()
{
    const ViewerState* state = viewer ? GetViewerState(viewer) : nullptr;
    return state ? state->renders : 0;
}

void PostWheel(int notches, int delta)
{
    RECT client = {};
    GetClientRect(viewer, &client);
    POINT at = {client.right / 2, client.bottom / 2};
    ClientToScreen(viewer, &at);
    for (int i = 0; i < notches; ++i)
        PostMessageW(viewer, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(at.x, at.y));
}

void Resize(int width, int height)
{
    Timed("resize", [&] { return static_cast<LRESULT>(MoveWindow(viewer, 0, 0, width, height, TRUE)); });
}

// Steps, as the window's edge is dragged, from the viewer's size now to width x height.
void ResizeInSteps(int width, int height)
{
    RECT client = {};
    GetClientRect(viewer, &client);
    for (int i = 1; i <= kResizeSteps; ++i) {
        Resize(client.right + (width - client.right) * i / kResizeSteps,
               client.bottom + (height - client.bottom) * i / kResizeSteps);
        PumpFor(kResizeStepMs);
    }
}

int WorkersNow()
{
#ifdef LUMETRA_BENCH_RENDER_WORKER
    return LiveRenderWorkers();
#else
    return 0;
#endif
}

} // namespace

int RunUiThread(const std::vector<BenchFile>& files, const BenchOptions& options)
{
    HWND parent = CreateParent();
    if (!parent)
        return 0;
    PumpTimed();
    int records = 0;
    for (const BenchFile& file : FilesOf(files, {"large"})) {
        MoveWindow(parent, 0, 0, kWidth, kHeight, FALSE);
        PumpTimed();
        const int workersBefore = WorkersNow();
        // One stage: its longest call on the window thread, the time until the picture, the renders.
        auto stage = [&](const char* name, const std::function<void()>& act) {
            trace = Trace();
            const unsigned rendersBefore = Renders();
            const double start = Now();
            act();
            WaitForPicture();
            const double toPicture = (Now() - start) * 1e3;
            const ViewerState* state = viewer ? GetViewerState(viewer) : nullptr;
            Emit({"ui", file.category, file.name, std::to_string(file.bytes), name, Fixed(trace.longestMs, 1),
                  trace.longest, Fixed(toPicture, 1), std::to_string(Renders() - rendersBefore),
                  std::to_string(state ? state->bitmapWidth : 0), std::to_string(state ? state->bitmapHeight : 0)});
            ++records;
        };

        std::wstring path = file.path;
        stage("open", [&] {
            viewer = reinterpret_cast<HWND>(Timed("ListLoadW", [&] {
                return reinterpret_cast<LRESULT>(ListLoadW(parent, &path[0], 0));
            }));
        });
        const ViewerState* state = viewer ? GetViewerState(viewer) : nullptr;
        if (!state || !state->bitmap) {
            Emit({"ui-none", file.category, file.name});
            if (viewer)
                ListCloseWindow(viewer);
            viewer = nullptr;
            continue;
        }
        stage("zoom", [] { PostWheel(1, WHEEL_DELTA); });
        if (!options.quick) {
            stage("burst15", [] { PostWheel(kBurstNotches, WHEEL_DELTA); });
            stage("resize20", [] { ResizeInSteps(kResizedWidth, kResizedHeight); });
            stage("fit", [] {
                Timed("ListSendCommand", [] { return static_cast<LRESULT>(ListSendCommand(viewer, lc_newparams, lcp_fittowindow)); });
            });
            stage("size-back", [] { Resize(kWidth, kHeight); });
            // At the largest picture.
            stage("cap-burst", [] { PostWheel(kCapNotches, WHEEL_DELTA); });
            stage("cap-zoom", [] { PostWheel(1, -WHEEL_DELTA); });
            stage("cap-resize20", [] { ResizeInSteps(kResizedWidth, kResizedHeight); });
            stage("cap-fit", [] {
                Timed("ListSendCommand", [] { return static_cast<LRESULT>(ListSendCommand(viewer, lc_newparams, lcp_fittowindow)); });
            });
            stage("cap-again", [] {
                Resize(kWidth, kHeight);
                PostWheel(kCapNotches, WHEEL_DELTA);
            });
        }

        // Closed while a render at the cap (after one zoom step out) runs.
        trace = Trace();
        closedAt = 0;
        PostWheel(1, options.quick ? WHEEL_DELTA : -WHEEL_DELTA);
        std::thread closer([parent] {
            Sleep(kCloseAfterMs);
            closePostedAt = Now();
            PostMessageW(parent, kCloseMessage, 0, 0);
        });
        while (closedAt == 0) {
            PumpTimed();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        }
        closer.join();
        while (WorkersNow() > workersBefore && Now() - closedAt < 60)
            Sleep(1);
        const double idleAt = Now();
#ifdef LUMETRA_BENCH_RENDER_WORKER
        const std::string cancelMs = Fixed((idleAt - closeCallStartedAt) * 1e3, 1);
#else
        const std::string cancelMs = "-";
        (void)idleAt;
#endif
        Emit({"ui-close", file.category, file.name, std::to_string(file.bytes), Fixed(trace.longestMs, 1),
              trace.longest, Fixed((closedAt - closePostedAt) * 1e3, 1), cancelMs});
        ++records;
        PumpTimed();
        Progress("ui: %s", file.name.c_str());
    }
    DestroyWindow(parent);
    PumpTimed();
    return records;
}
