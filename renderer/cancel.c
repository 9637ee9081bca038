/* Stopping a render that is no longer wanted: the flag each thread polls. */
#include "renderer/cancel.h"

static _Thread_local const int* cancel_flag = 0;

void renderer_set_cancel_flag(const int* flag)
{
    cancel_flag = flag;
}

const int* renderer_cancel_flag(void)
{
    return cancel_flag;
}

int renderer_cancelled(void)
{
    const int* flag = cancel_flag;
    return flag && __atomic_load_n(flag, __ATOMIC_RELAXED) != 0;
}
