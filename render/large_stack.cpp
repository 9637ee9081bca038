// Running library work on a stack with room for it.
#include "render/large_stack.h"

#include <windows.h>

#include <process.h>

namespace {

struct Job {
    void (*run)(void*);
    void* context;
    bool completed;
};

unsigned __stdcall RunJob(void* parameter)
{
    auto* job = static_cast<Job*>(parameter);
    try {
        job->run(job->context);
        job->completed = true;
    } catch (...) {
        job->completed = false;
    }
    return 0;
}

// Kept free at the stack's end beyond what is asked for: the guard pages, and what Windows keeps
// for handling a stack overflow.
constexpr size_t kStackEndReserve = 64u << 10;

} // namespace

bool StackHasRoom(size_t bytes)
{
    // A thread's stack is one reservation, growing down towards its base.
    MEMORY_BASIC_INFORMATION region = {};
    const volatile char here = 0;
    if (!VirtualQuery(const_cast<const char*>(&here), &region, sizeof(region)) || !region.AllocationBase)
        return false;
    const auto base = reinterpret_cast<uintptr_t>(region.AllocationBase);
    const auto current = reinterpret_cast<uintptr_t>(&here);
    return current > base && current - base >= bytes + kStackEndReserve;
}

bool RunOnLargeStack(void (*run)(void*), void* context)
{
    Job job = {run, context, false};
    const uintptr_t thread =
        _beginthreadex(nullptr, kLargeStackBytes, RunJob, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread)
        return false;
    WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return job.completed;
}
