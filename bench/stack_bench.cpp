// What a thumbnail costs on the file manager's 1 MB thread by where its parse and render run: on that
// thread itself (what the plugin does when the stack has room), on a fresh thread with a large stack
// each time, or handed to one long-lived large-stack thread and waited for.
#include "bench/sections.h"

#include "render/large_stack.h"
#include "render/raster.h"

#include <windows.h>

#include <algorithm>

namespace {

struct Thumbnail {
    const std::wstring* path;
    bool made = false;
    void operator()()
    {
        DisplayOptions options;
        options.allowEnlarge = true;
        int width = 0, height = 0;
        HBITMAP bitmap = RenderToDisplayBitmap(path->c_str(), 96, 96, options, &width, &height);
        made = bitmap != nullptr;
        if (bitmap)
            DeleteObject(bitmap);
    }
};

// One long-lived thread with a large stack that runs the jobs handed to it, one at a time.
class ReusedThread {
public:
    ReusedThread()
    {
        job_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        done_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, kLargeStackBytes, Loop, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    }
    ~ReusedThread()
    {
        work_ = nullptr;
        SetEvent(job_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
        CloseHandle(job_);
        CloseHandle(done_);
    }
    void Run(Thumbnail& work)
    {
        work_ = &work;
        SignalObjectAndWait(job_, done_, INFINITE, FALSE);
    }

private:
    static DWORD WINAPI Loop(void* parameter)
    {
        auto* self = static_cast<ReusedThread*>(parameter);
        for (;;) {
            WaitForSingleObject(self->job_, INFINITE);
            if (!self->work_)
                return 0;
            (*self->work_)();
            SetEvent(self->done_);
        }
    }
    HANDLE job_ = nullptr, done_ = nullptr, thread_ = nullptr;
    Thumbnail* volatile work_ = nullptr;
};

enum Variant { kInline, kFreshThread, kReusedThread, kRoomCheck, kVariantCount };
const char* const kVariantNames[kVariantCount] = {"caller", "fresh-thread", "reused-thread", "room-check"};

struct Measure {
    const std::wstring* path;
    int reps;
    double median[kVariantCount] = {};
    bool inlined = false;
};

// On a 1 MB thread, as the file manager calls: the median of each variant over reps thumbnails.
DWORD WINAPI MeasureOn1MbThread(void* parameter)
{
    auto* measure = static_cast<Measure*>(parameter);
    measure->inlined = StackHasRoom(kRenderStackBytes);
    ReusedThread reused;
    std::vector<double> times[kVariantCount];
    for (int rep = 0; rep < measure->reps; ++rep) {
        for (int variant = 0; variant < kVariantCount; ++variant) {
            Thumbnail work{measure->path};
            const double start = Now();
            switch (variant) {
            case kInline:
                work();
                break;
            case kFreshThread:
                RunOnLargeStack(work);
                break;
            case kReusedThread:
                reused.Run(work);
                break;
            case kRoomCheck:
                work.made = StackHasRoom(kRenderStackBytes);
                break;
            }
            times[variant].push_back(Now() - start);
        }
    }
    for (int variant = 0; variant < kVariantCount; ++variant)
        measure->median[variant] = Median(times[variant]);
    return 0;
}

} // namespace

int RunStackPlacement(const std::vector<BenchFile>& files, const BenchOptions& options)
{
    // The icon of median size (any file when there is none): a small thumbnail, where the fixed cost
    // of a thread start weighs most.
    std::vector<BenchFile> icons = FilesOf(files, {"icons"});
    if (icons.empty())
        icons = files;
    std::sort(icons.begin(), icons.end(), [](const BenchFile& a, const BenchFile& b) { return a.bytes < b.bytes; });
    const BenchFile* smallest = &icons[icons.size() / 2];
    Measure measure{&smallest->path, options.quick ? 2 : 200};
    HANDLE thread =
        CreateThread(nullptr, 1 << 20, MeasureOn1MbThread, &measure, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        return 0;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    for (int variant = 0; variant < kVariantCount; ++variant)
        Emit({"stack", kVariantNames[variant], smallest->name, Fixed(measure.median[variant] * 1e3, 3),
              measure.inlined ? "inline" : "thread"});
    Progress("stack done");
    return kVariantCount;
}
