// Running library work on a short-lived thread with a large stack.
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

} // namespace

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
