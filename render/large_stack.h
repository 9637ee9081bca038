// Running library work on a short-lived thread with a large stack.
#pragma once

// lunasvg walks the element tree recursively; a deeply nested drawing would overflow the
// caller's stack (the host's threads have 1 MB), which ends the whole host process. The work
// runs on its own thread with this much reserved stack instead, and the caller waits for it.
constexpr unsigned kLargeStackBytes = 64u << 20;

// Runs run(context) to its end on a fresh thread; false if no thread could be started or the
// work threw (an exception cannot travel to the waiting thread).
bool RunOnLargeStack(void (*run)(void*), void* context);

// The same for any callable, taken by reference: nothing is allocated on the caller's side, so
// the caller cannot see an allocation failure of its own.
template <typename Work> bool RunOnLargeStack(Work& work)
{
    return RunOnLargeStack([](void* context) { (*static_cast<Work*>(context))(); }, &work);
}
