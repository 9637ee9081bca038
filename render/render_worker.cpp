// Rendering for a window on a thread of its own.
#include "render/render_worker.h"

#include "render/animated_drawing.h"
#include "render/animation.h"
#include "render/cancel.h"
#include "render/large_stack.h"
#include "render/render_mailbox.h"
#include "render/source.h"
#include "render/source_file.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

class RenderWorker {
public:
    RenderWorker(HWND window, UINT message)
        : window_(window), message_(message), done_(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
    }
    ~RenderWorker()
    {
        if (done_)
            CloseHandle(done_);
    }
    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    RenderMailbox<RenderRequest, RenderResult> mailbox;

    void Notify(unsigned generation) const
    {
        PostMessageW(window_, message_, generation, 0);
        if (done_)
            SetEvent(done_);
    }

    // Waits for the newest request's result. The window's first-picture budget is short, and the
    // condition variable's timed wait overshot it by a tick of the system clock (13 to 20 ms in
    // 30); an event's wait keeps to the millisecond.
    bool WaitForResult(std::chrono::milliseconds timeout)
    {
        if (!done_)
            return mailbox.WaitForResult(timeout);
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (mailbox.Ready())
                return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0 || WaitForSingleObject(done_, static_cast<DWORD>(left)) == WAIT_FAILED)
                return mailbox.Ready();
        }
    }

private:
    HWND window_;
    UINT message_;
    // Set whenever a result is there to take.
    HANDLE done_;
};

namespace {

// The handles of the worker threads started and not yet seen to have ended. A thread counts as live
// until it has ended, not merely stopped rendering: the last thing it does is let the library go.
class WorkerThreads {
public:
    ~WorkerThreads()
    {
        // The library goes only once every thread has let it go: their handles are all that is left.
        for (HANDLE thread : threads_)
            CloseHandle(thread);
    }

    // Starts a thread and keeps its handle; none when it could not start. Throws std::bad_alloc
    // (before any thread has started) when there is no room for the handle.
    HANDLE Start(LPTHREAD_START_ROUTINE run, void* parameter, SIZE_T stackBytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ReapEnded();
        threads_.reserve(threads_.size() + 1);
        HANDLE thread = CreateThread(nullptr, stackBytes, run, parameter, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread)
            threads_.push_back(thread);
        return thread;
    }

    int Live()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ReapEnded();
        return static_cast<int>(threads_.size());
    }

private:
    void ReapEnded()
    {
        auto ended = [](HANDLE thread) {
            if (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0)
                return false;
            CloseHandle(thread);
            return true;
        };
        threads_.erase(std::remove_if(threads_.begin(), threads_.end(), ended), threads_.end());
    }

    std::mutex mutex_;
    std::vector<HANDLE> threads_;
};

WorkerThreads workerThreads;

// What the thread starts with: its share of the worker, and its own reference to the library.
struct WorkerStart {
    std::shared_ptr<RenderWorker> worker;
    HMODULE module;
};

// The animated drawing the worker keeps between requests: parsed once per file shown.
struct KeptDrawing {
    std::wstring path;
    std::unique_ptr<AnimatedDrawing> drawing;

    void Reset()
    {
        path.clear();
        ReleaseAnimatedDrawing(std::move(drawing));
    }
};

RenderResult RenderKept(KeptDrawing& kept, const RenderRequest& request, int boxWidth, int boxHeight,
                        RenderResult result)
{
    result.animated = true;
    result.stillTime = kept.drawing->stillTime();
    result.plays = kept.drawing->animationCount() > 0;
    if (boxWidth <= 0 || boxHeight <= 0)
        return result;
    result.bitmap.reset(RenderAnimatedToDisplayBitmap(*kept.drawing, request.animationTime, boxWidth, boxHeight,
                                                      request.options, &result.width, &result.height,
                                                      &result.natural));
    return result;
}

// The file read once: scanned for animation when asked, then parsed, rendered and composited. An
// animated drawing is kept for the requests after it.
RenderResult RunRequest(RenderRequest& request, unsigned generation, KeptDrawing& kept)
{
    RenderResult result;
    result.generation = generation;
    if (!request.scanAnimation && kept.drawing && kept.path == request.path)
        return RenderKept(kept, request, request.boxWidth, request.boxHeight, std::move(result));
    kept.Reset();
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = ReadDrawingText(request.path.c_str(), &size);
    if (!bytes)
        return result;
    int boxWidth = request.boxWidth, boxHeight = request.boxHeight;
    if (request.scanAnimation) {
        const uint32_t skip = Utf8BomLength(bytes.get(), size);
        result.animated = DetectAnimation(bytes.get() + skip, size - skip);
        if (result.animated) {
            boxWidth = request.animatedBoxWidth;
            boxHeight = request.animatedBoxHeight;
        }
    }
    if (result.animated) {
        kept.drawing = ParseAnimatedText(std::move(bytes), size, request.path.c_str());
        if (!kept.drawing)
            return result;
        kept.path = request.path;
        return RenderKept(kept, request, boxWidth, boxHeight, std::move(result));
    }
    if (boxWidth <= 0 || boxHeight <= 0)
        return result;
    result.bitmap.reset(RenderTextToDisplayBitmap(std::move(bytes), size, request.path.c_str(), boxWidth, boxHeight, request.options,
                                                  &result.width, &result.height, &result.natural));
    return result;
}

void Work(RenderWorker& worker)
{
    RenderRequest request;
    unsigned generation = 0;
    // Released on this thread, whose stack has room for it.
    KeptDrawing kept;
    while (worker.mailbox.Next(&request, &generation)) {
        RenderResult result;
        {
            const CancelScope scope(worker.mailbox.Cancel());
            try {
                result = RunRequest(request, generation, kept);
            } catch (...) {
                // Out of memory before the render caught it: no picture.
                result = RenderResult();
                result.generation = generation;
                kept.Reset();
            }
        }
        worker.mailbox.Finish(std::move(result), generation, [&worker](unsigned done) { worker.Notify(done); });
    }
    kept.Reset();
}

DWORD WINAPI WorkerThread(void* parameter)
{
    HMODULE module = nullptr;
    {
        std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
        module = start->module;
        try {
            Work(*start->worker);
        } catch (...) {
            // Nothing may leave a thread; the window's requests then go unanswered.
        }
        // The last owner of the worker, this thread or the window, frees it here.
    }
    // Returning would run the rest of the thread's start in this library, which the host may have
    // unloaded meanwhile: the library goes with the thread instead.
    FreeLibraryAndExitThread(module, 0);
    return 0;
}

} // namespace

std::shared_ptr<RenderWorker> StartRenderWorker(HWND window, UINT message)
{
    std::shared_ptr<RenderWorker> worker;
    std::unique_ptr<WorkerStart> start;
    try {
        worker = std::make_shared<RenderWorker>(window, message);
        start.reset(new WorkerStart{worker, nullptr});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WorkerThread),
                            &start->module))
        return nullptr;
    HANDLE thread = nullptr;
    try {
        // The stack a render needs (render/large_stack.h), so that renders run on this thread itself.
        thread = workerThreads.Start(WorkerThread, start.get(), kLargeStackBytes);
    } catch (const std::bad_alloc&) {
    }
    if (!thread) {
        FreeLibrary(start->module);
        return nullptr;
    }
    start.release();
    return worker;
}

void SubmitRender(RenderWorker& worker, RenderRequest request, unsigned generation)
{
    worker.mailbox.Submit(std::move(request), generation);
}

std::optional<RenderResult> TakeRenderResult(RenderWorker& worker)
{
    return worker.mailbox.Take();
}

bool WaitForRenderResult(RenderWorker& worker, std::chrono::milliseconds timeout)
{
    return worker.WaitForResult(timeout);
}

bool RenderWorkerBusy(const RenderWorker& worker)
{
    return worker.mailbox.Busy();
}

void StopRenderWorker(RenderWorker& worker)
{
    worker.mailbox.Close();
}

int LiveRenderWorkers()
{
    return workerThreads.Live();
}
