// Rendering for a window on a thread of its own.
#include "render/render_worker.h"

#include "render/animation.h"
#include "render/cancel.h"
#include "render/large_stack.h"
#include "render/render_mailbox.h"
#include "render/source.h"
#include "render/source_file.h"

#include <atomic>
#include <new>

class RenderWorker {
public:
    RenderWorker(HWND window, UINT message) : window_(window), message_(message) {}

    RenderMailbox<RenderRequest, RenderResult> mailbox;

    void Notify(unsigned generation) const { PostMessageW(window_, message_, generation, 0); }

private:
    HWND window_;
    UINT message_;
};

namespace {

std::atomic<int> liveWorkers{0};

// What the thread starts with: its share of the worker, and its own reference to the library.
struct WorkerStart {
    std::shared_ptr<RenderWorker> worker;
    HMODULE module;
};

// The file read once: scanned for animation when asked, then parsed, rendered and composited.
RenderResult RunRequest(RenderRequest& request, unsigned generation)
{
    RenderResult result;
    result.generation = generation;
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
    if (boxWidth <= 0 || boxHeight <= 0)
        return result;
    result.bitmap.reset(RenderTextToDisplayBitmap(std::move(bytes), size, boxWidth, boxHeight, request.options,
                                                  &result.width, &result.height, &result.natural));
    return result;
}

void Work(RenderWorker& worker)
{
    RenderRequest request;
    unsigned generation = 0;
    while (worker.mailbox.Next(&request, &generation)) {
        RenderResult result;
        {
            const CancelScope scope(worker.mailbox.Cancel());
            try {
                result = RunRequest(request, generation);
            } catch (...) {
                // Out of memory before the render caught it: no picture.
                result = RenderResult();
                result.generation = generation;
            }
        }
        worker.mailbox.Finish(std::move(result), generation, [&worker](unsigned done) { worker.Notify(done); });
    }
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
    --liveWorkers;
    // Returning would run the rest of the thread's start in this library, which the host may have
    // unloaded meanwhile: the library goes with the thread instead.
    FreeLibraryAndExitThread(module, 0);
    return 0;
}

} // namespace

std::shared_ptr<RenderWorker> StartRenderWorker(HWND window, UINT message)
{
    auto worker = std::make_shared<RenderWorker>(window, message);
    std::unique_ptr<WorkerStart> start(new WorkerStart{worker, nullptr});
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WorkerThread),
                            &start->module))
        return nullptr;
    ++liveWorkers;
    // The stack a render needs (render/large_stack.h), so that renders run on this thread itself.
    HANDLE thread = CreateThread(nullptr, kLargeStackBytes, WorkerThread, start.get(),
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        --liveWorkers;
        FreeLibrary(start->module);
        return nullptr;
    }
    start.release();
    CloseHandle(thread);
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
    return worker.mailbox.WaitForResult(timeout);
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
    return liveWorkers;
}
