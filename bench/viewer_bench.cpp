// What the user waits for in the file manager: a zoom step in the viewer window, a folder of thumbnails.
#include "bench/sections.h"

#include "base/lister_api.h"
#include "export/clipboard_image.h"
#include "render/raster.h"
#include "viewer/viewer_ops.h"

#include <windows.h>

#include <atomic>
#include <cmath>

namespace {

// RegisterClassW's result is not checked, so a later CreateParent in the same process still
// creates its window from the class the first call registered.
constexpr wchar_t kParentClass[] = L"lumetra-bench-lister";
// The parent's size for the zoom section; RunBurst resizes the parent to the burst size before
// opening any viewer.
constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;
// The file manager's threads have 1 MB stacks; the thumbnail path must do with that.
constexpr SIZE_T kThreadStack = 1 << 20;
constexpr int kThumbSide = 96;
// The burst: a spun wheel's notches in a window of the size the slow zoom was first seen in.
constexpr int kBurstWidth = 1800;
constexpr int kBurstHeight = 1000;
constexpr int kBurstNotches = 15;

void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

// Handles messages until the viewer has the picture it asked for: the window property
// lumetra.rendering is gone (a plugin that renders before it returns never sets it).
void WaitForPicture(HWND viewer)
{
    // A null or destroyed viewer ends the wait at once; otherwise the thread sleeps up to 10 ms or
    // until new input arrives, then pumps and checks again.
    for (;;) {
        Pump();
        if (!viewer || !IsWindow(viewer) || !GetPropW(viewer, L"lumetra.rendering"))
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

HWND CreateParent()
{
    WNDCLASSW parentClass = {};
    parentClass.lpfnWndProc = DefWindowProcW;
    parentClass.hInstance = GetModuleHandleW(nullptr);
    parentClass.lpszClassName = kParentClass;
    RegisterClassW(&parentClass);
    return CreateWindowExW(0, kParentClass, L"lumetra bench", WS_POPUP | WS_VISIBLE, 0, 0, kWindowWidth, kWindowHeight,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Shared by every worker of one timing: next hands out indices by atomic post-increment, made
// counts the bitmaps that came back, and total may exceed the file count, so indices wrap over the
// files.
struct ThumbWork {
    const std::vector<BenchFile>* files;
    size_t total;
    std::atomic<size_t> next{0};
    std::atomic<size_t> made{0};
};

DWORD WINAPI ThumbWorker(void* parameter)
{
    auto* work = static_cast<ThumbWork*>(parameter);
    const std::vector<BenchFile>& files = *work->files;
    // Each worker claims indices until the counter passes total; with total 6 over 4 files,
    // indices 4 and 5 reuse files 0 and 1. The files must be non-empty whenever total is above
    // zero.
    for (size_t i = work->next++; i < work->total; i = work->next++) {
        std::wstring path = files[i % files.size()].path;
        // The path is copied into a mutable string since the call takes a non-const pointer; a
        // bitmap is deleted at once, as only the count matters, and a null result is not counted.
        HBITMAP bitmap = ListGetPreviewBitmapW(&path[0], kThumbSide, kThumbSide, nullptr, 0);
        if (bitmap) {
            DeleteObject(bitmap);
            ++work->made;
        }
    }
    return 0;
}

// Seconds for total thumbnails over the files on that many threads; made receives how many came out.
double TimeThumbnails(const std::vector<BenchFile>& files, size_t total, int threads, size_t* made)
{
    ThumbWork work;
    work.files = &files;
    work.total = total;
    std::vector<HANDLE> handles;
    // The clock starts before the threads are created, so their start-up is part of the measured
    // time.
    const double start = Now();
    for (int i = 0; i < threads; ++i) {
        // STACK_SIZE_PARAM_IS_A_RESERVATION makes kThreadStack the reserved stack size, as on the
        // file manager's threads; a thread that fails to start is left out of the wait.
        HANDLE thread =
            CreateThread(nullptr, kThreadStack, ThumbWorker, &work, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread)
            handles.push_back(thread);
    }
    // Waits for all threads with no timeout, so made is read only after every worker has finished.
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, INFINITE);
    const double seconds = Now() - start;
    for (HANDLE thread : handles)
        CloseHandle(thread);
    *made = work.made;
    return seconds;
}

// Opens each file in a viewer window in parent, as Lister does, hands it to visit with the seconds
// until its picture was there, and closes it; at the end parent goes too. Returns the records visit
// made.
int ForEachViewer(HWND parent, const std::vector<BenchFile>& files, const char* section,
                  const std::function<int(const BenchFile&, HWND, ViewerState*, double)>& visit)
{
    int records = 0;
    for (const BenchFile& file : files) {
        std::wstring path = file.path;
        const double start = Now();
        // Load time runs from ListLoadW until WaitForPicture returns; a null viewer is still
        // passed to visit, with a null state.
        HWND viewer = ListLoadW(parent, &path[0], 0);
        WaitForPicture(viewer);
        const double loadSeconds = Now() - start;
        records += visit(file, viewer, viewer ? GetViewerState(viewer) : nullptr, loadSeconds);
        if (viewer)
            ListCloseWindow(viewer);
        // Lets the closed viewer's messages run before the next file opens.
        Pump();
        Progress("%s: %s", section, file.name.c_str());
    }
    // The parent is destroyed here, so each section creates its own with CreateParent.
    DestroyWindow(parent);
    Pump();
    return records;
}

} // namespace

int RunZoom(const std::vector<BenchFile>& files, const BenchOptions& options)
{
    HWND parent = CreateParent();
    if (!parent)
        return 0;
    Pump();
    const int steps = options.quick ? 2 : 5;
    return ForEachViewer(parent, FilesOf(files, {"large"}), "zoom",
                         [&](const BenchFile& file, HWND viewer, ViewerState* state, double loadSeconds) {
                             if (!state || !state->bitmap) {
                                 Emit({"zoom-none", file.category, file.name, std::to_string(file.bytes)});
                                 return 0;
                             }
                             // The bitmap size right after loading, before any zoom step changes
                             // it.
                             const int fitWidth = state->bitmapWidth, fitHeight = state->bitmapHeight;
                             std::vector<double> times;
                             // In and out by turns about the centre, so every step renders about the fitted size.
                             for (int i = 0; i < steps; ++i) {
                                 const double stepStart = Now();
                                 // Even steps zoom in and odd steps zoom out: with 5 steps the
                                 // sequence is in, out, in, out, in.
                                 ApplyZoom(state, viewer, i % 2 == 0 ? 1 : -1, state->viewWidth / 2,
                                           state->viewHeight / 2);
                                 WaitForPicture(viewer);
                                 times.push_back(Now() - stepStart);
                             }
                             double slowest = 0;
                             for (double t : times)
                                 slowest = std::max(slowest, t);
                             // One record per file: view size, fitted size, then load time, median
                             // and slowest step in milliseconds, and the step count.
                             Emit({"zoom", file.category, file.name, std::to_string(file.bytes),
                                   std::to_string(state->viewWidth), std::to_string(state->viewHeight),
                                   std::to_string(fitWidth), std::to_string(fitHeight), Fixed(loadSeconds * 1e3, 3),
                                   Fixed(Median(times) * 1e3, 3), Fixed(slowest * 1e3, 3), std::to_string(steps)});
                             return 1;
                         });
}

int RunBurst(const std::vector<BenchFile>& files, const BenchOptions& options)
{
    HWND parent = CreateParent();
    if (!parent)
        return 0;
    MoveWindow(parent, 0, 0, kBurstWidth, kBurstHeight, FALSE);
    Pump();
    const int notches = options.quick ? 3 : kBurstNotches;
    return ForEachViewer(
        parent, FilesOf(files, {"large"}), "burst",
        [&](const BenchFile& file, HWND viewer, ViewerState* state, double) {
            if (!state || !state->bitmap)
                return 0;
            // The centre of the burst size, converted from the viewer's client to screen
            // coordinates, since WM_MOUSEWHEEL carries screen coordinates.
            POINT at = {kBurstWidth / 2, kBurstHeight / 2};
            ClientToScreen(viewer, &at);
            // The viewer's render count before the burst; the record reports how many renders the
            // notches led to.
            const unsigned before = state->renders;
            const double start = Now();
            // PostMessageW queues all notches before any is handled, so they arrive as one burst;
            // WaitForPicture pumps them, and UpdateWindow then paints synchronously so the paint
            // falls inside the timing.
            for (int i = 0; i < notches; ++i)
                PostMessageW(viewer, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(at.x, at.y));
            WaitForPicture(viewer);
            UpdateWindow(viewer);
            const double seconds = Now() - start;
            Emit({"burst", file.category, file.name, std::to_string(file.bytes), std::to_string(notches),
                  std::to_string(state->renders - before), Fixed(seconds * 1e3, 1), std::to_string(state->bitmapWidth),
                  std::to_string(state->bitmapHeight)});
            return 1;
        });
}

int RunThroughput(const std::vector<BenchFile>& files, const BenchOptions& options)
{
    const std::vector<BenchFile> chosen = FilesOf(files, {"icons", "logos"});
    size_t made = 0;
    // One pass to warm the caches and to size the measured runs to a second or two each.
    const double pass = TimeThumbnails(chosen, chosen.size(), 1, &made);
    if (made == 0)
        return 0;
    // Passes make a measured run last about 1.5 s: a 0.2 s pass gives lround(7.5) = 8 passes, and
    // a 4 s pass rounds to 0 and is raised to 1.
    const size_t passes = options.quick ? 1 : std::max<size_t>(1, static_cast<size_t>(std::lround(1.5 / pass)));
    const size_t total = passes * chosen.size();
    const int runs = options.quick ? 1 : 3;
    // rates[0] collects the one-thread timings and rates[1] the two-thread ones; each run times
    // both in turn.
    std::vector<double> rates[2];
    for (int run = 0; run < runs; ++run)
        for (int threads = 1; threads <= 2; ++threads) {
            const double seconds = TimeThumbnails(chosen, total, threads, &made);
            rates[threads - 1].push_back(static_cast<double>(made) / seconds);
        }
    // The made count in both records is the one from the last timing, the two-thread run.
    for (int threads = 1; threads <= 2; ++threads)
        Emit({"throughput", std::to_string(threads), std::to_string(chosen.size()), std::to_string(total),
              std::to_string(made), Fixed(Median(rates[threads - 1]), 1)});
    Progress("throughput done");
    return 2;
}

int RunCopy(const std::vector<BenchFile>& files, const BenchOptions& options)
{
    // An illustration with real work at the viewer's size and at the size cap.
    const std::vector<BenchFile> chosen = FilesOf(files, {"illustrations"});
    if (chosen.empty())
        return 0;
    const BenchFile& file = chosen.front();
    struct Size {
        const char* name;
        int width, height, rounds;
    };
    // Rounds per size; quick runs use tiny sizes under the same names so the records keep their
    // labels.
    const Size sizes[] = {{"1080p", 1920, 1080, 5}, {"8k", 8192, 8192, 1}};
    const Size quick[] = {{"1080p", 64, 36, 1}, {"8k", 96, 96, 1}};
    int records = 0;
    for (const Size& size : options.quick ? quick : sizes) {
        std::vector<double> total, render, encode;
        size_t pngBytes = 0;
        // Each round times the render, the PNG encode and CopyImageToClipboard separately; total
        // holds only the clipboard copy.
        for (int round = 0; round < size.rounds; ++round) {
            double start = Now();
            const Picture picture = RenderFilePicture(file.path.c_str(), ExactPicture(size.width, size.height));
            render.push_back(Now() - start);
            // An empty picture ends this size's rounds; its render time is already in render.
            if (picture.empty())
                break;
            start = Now();
            pngBytes = EncodePngForClipboard(picture.data(), size.width, size.height, picture.stride()).size();
            encode.push_back(Now() - start);
            start = Now();
            const bool copied = CopyImageToClipboard(nullptr, file.path.c_str(), size.width, size.height);
            if (!copied)
                break;
            total.push_back(Now() - start);
        }
        // A size whose rounds did not all copy gives no record: an 8k render that comes back empty
        // leaves total with 0 of 1 entries.
        if (total.size() != static_cast<size_t>(size.rounds))
            continue;
        Emit({"copy", size.name, file.name, std::to_string(size.width), std::to_string(size.height),
              Fixed(Median(total) * 1e3, 1), Fixed(Median(render) * 1e3, 1), Fixed(Median(encode) * 1e3, 1),
              std::to_string(pngBytes)});
        ++records;
    }
    Progress("copy done");
    return records;
}
