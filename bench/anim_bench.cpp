// Animated drawings playing: the time of a frame at the viewer's size, and a viewer window playing
// each drawing for five seconds, with the frames it dropped and the CPU the process spent.
#include "bench/sections.h"

#include "base/lister_api.h"
#include "render/animated_drawing.h"
#include "render/raster.h"
#include "render/source_file.h"
#include "viewer/viewer_state.h"

#include <windows.h>

#include <algorithm>
#include <memory>

namespace {

// The parent window's size; each frame is rendered at the full width but 20 rows shorter, at 1920
// x 1060.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr wchar_t kParentClass[] = L"lumetra-bench-anim";

// Kernel plus user time of the whole process, in seconds: FILETIME counts 100-nanosecond units,
// hence the division by 1e7. A failed query gives 0.
double ProcessCpuSeconds()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    const auto seconds = [](const FILETIME& time) {
        return ((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

// The viewer keeps its counters as window properties whose handle value is the count itself; a
// property never set reads as null, so 0.
unsigned CountProperty(HWND window, const wchar_t* name)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(GetPropW(window, name)));
}

// Nearest rank on a sorted copy, with the index rounded: for 60 values and share 0.95, 0.95 * 59 +
// 0.5 = 56.55 gives index 56. No values gives 0.
double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * (values.size() - 1) + 0.5))];
}

} // namespace

int RunAnimation(const std::vector<BenchFile>& all, const BenchOptions& options)
{
    WNDCLASSW parentClass = {};
    parentClass.lpfnWndProc = DefWindowProcW;
    parentClass.hInstance = GetModuleHandleW(nullptr);
    parentClass.lpszClassName = kParentClass;
    RegisterClassW(&parentClass);
    HWND parent = CreateWindowExW(0, kParentClass, L"lumetra bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    int records = 0;
    // Quick mode plays 3 frames and 0.3 seconds instead of 60 frames and 5 seconds.
    const int frames = options.quick ? 3 : 60;
    const double playSeconds = options.quick ? 0.3 : 5.0;
    // When the folder has no "animated" category, FilesOf gives every file, and those without
    // animations are skipped below.
    for (const BenchFile& file : FilesOf(all, {"animated"})) {
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = ReadDrawingText(file.path.c_str(), &size);
        if (!bytes)
            continue;
        std::unique_ptr<AnimatedDrawing> drawing = ParseAnimatedText(std::move(bytes), size, file.path.c_str());
        if (!drawing || drawing->animationCount() == 0) {
            ReleaseAnimatedDrawing(std::move(drawing));
            continue;
        }
        // Frames a thirtieth of a second apart, rendered at the viewer's size as the worker does.
        std::vector<double> times;
        DisplayOptions display;
        for (int i = 0; i < frames; ++i) {
            int width = 0, height = 0;
            const double start = Now();
            // Frame i is the drawing at i / 30 seconds. Only the render is timed; the bitmap is
            // freed afterwards.
            HBITMAP bitmap = RenderAnimatedToDisplayBitmap(*drawing, i / 30.0, kWidth, kHeight - 20, display, &width,
                                                           &height);
            times.push_back((Now() - start) * 1000);
            if (bitmap)
                DeleteObject(bitmap);
        }
        ReleaseAnimatedDrawing(std::move(drawing));

        // Playing in a window for five seconds.
        std::wstring path = file.path;
        // ListLoadW takes a writable pointer, so it gets a copy of the path.
        HWND viewer = ListLoadW(parent, &path[0], 0);
        unsigned shown = 0, dropped = 0;
        double cpuShare = 0;
        if (viewer) {
            const double wallStart = Now(), cpuStart = ProcessCpuSeconds();
            // The viewer advances only through messages dispatched on this thread. The wait sleeps
            // up to 5 ms or until input arrives, so the loop does not spin.
            while (Now() - wallStart < playSeconds) {
                MSG message;
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageW(&message);
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            }
            // CPU seconds per wall second, over the whole process, this loop included; above 1
            // when several threads work at once.
            cpuShare = (ProcessCpuSeconds() - cpuStart) / (Now() - wallStart);
            // Read while the viewer's window still exists, before ListCloseWindow.
            shown = CountProperty(viewer, kFramesProperty);
            dropped = CountProperty(viewer, kDroppedFramesProperty);
            ListCloseWindow(viewer);
        }
        // Median and 95th-percentile frame times in ms, then frames shown, frames dropped and CPU
        // share. These last three stay 0 when the viewer did not open.
        Emit({"anim", file.category, file.name, std::to_string(file.bytes), Fixed(Percentile(times, 0.5), 3),
              Fixed(Percentile(times, 0.95), 3), std::to_string(shown), std::to_string(dropped), Fixed(cpuShare, 3)});
        ++records;
        Progress("anim %s\n", file.name.c_str());
    }
    // Unregistering the class lets a later call register it again in the same process.
    DestroyWindow(parent);
    UnregisterClassW(kParentClass, GetModuleHandleW(nullptr));
    // Counting this line as a record keeps wmain from flagging the section as empty and exiting
    // with 1.
    if (records == 0) {
        // A folder without animated drawings: the section ran and says so.
        Emit({"anim-none"});
        records = 1;
    }
    return records;
}
