// The threads a large render's bands run on, on Windows.
#include "render/band_threads.h"

#include "render/large_stack.h"

#include <windows.h>

#include <process.h>

#include <algorithm>

namespace {

struct ThreadBody {
    void (*body)(void*);
    void* context;
};

unsigned __stdcall RunBody(void* parameter)
{
    const auto* thread = static_cast<const ThreadBody*>(parameter);
    thread->body(thread->context);
    return 0;
}

// The band bodies catch what they throw.
bool RunOnRenderStacks(int threads, void (*body)(void*), void* context)
{
    return RunOnBandThreads(threads, kLargeStackBytes, body, context);
}

} // namespace

int BandThreadCount()
{
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    return std::clamp(static_cast<int>(system.dwNumberOfProcessors), 1, kMaxBandThreads);
}

bool RunOnBandThreads(int threads, unsigned stackBytes, void (*body)(void*), void* context)
{
    ThreadBody shared = {body, context};
    HANDLE handles[kMaxBandThreads] = {};
    int started = 0;
    bool all = true;
    for (int i = 1; i < std::min(threads, kMaxBandThreads); ++i) {
        const uintptr_t thread = _beginthreadex(nullptr, stackBytes, RunBody, &shared,
                                                stackBytes ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0, nullptr);
        if (!thread) {
            all = false;
            break;
        }
        handles[started++] = reinterpret_cast<HANDLE>(thread);
    }
    // The bands are taken from a shared counter, so the work is done even without every thread; a
    // thread that could not start still fails the render, as a render without memory does.
    body(context);
    if (started > 0)
        WaitForMultipleObjects(static_cast<DWORD>(started), handles, TRUE, INFINITE);
    for (int i = 0; i < started; ++i)
        CloseHandle(handles[i]);
    return all;
}

BandThreads BandThreadsFor()
{
    BandThreads threads;
    threads.count = BandThreadCount();
    threads.run = RunOnRenderStacks;
    return threads;
}
