// Running library work on a stack with room for it.
#pragma once

#include <cstddef>

// lunasvg recurses as deep as a drawing nests and refers, and every level of every such walk
// counts on one bound a thread (LUNASVG_MAX_NESTING levels; a drawing that would go deeper gives
// no picture). This is the most stack a parse and render of a drawing take then: the heaviest
// level measured in either build (tests/render/stack_test.cpp measures every recursive path at
// its bound), times the bound, with the rasterizer's and the filters' frames below the deepest
// level, and room to spare.
constexpr size_t kRenderStackBytes = size_t{512} << 10;

// What a thread of our own reserves for a render: the most a render takes, and then as much again
// for the caller's frames above it. Only reserved; a small drawing commits a few pages of it.
constexpr unsigned kLargeStackBytes = 2u << 20;

// Whether the calling thread's stack has at least bytes free below the caller's frame, beyond the
// guard pages at its end.
bool StackHasRoom(size_t bytes);

// Runs run(context) to its end on a fresh thread with kLargeStackBytes of stack; false if no
// thread could be started or the work threw (an exception cannot travel to the waiting thread).
bool RunOnLargeStack(void (*run)(void*), void* context);

// The same for any callable, taken by reference: nothing is allocated on the caller's side, so
// the caller cannot see an allocation failure of its own.
template <typename Work> bool RunOnLargeStack(Work& work)
{
    return RunOnLargeStack([](void* context) { (*static_cast<Work*>(context))(); }, &work);
}

// Runs work() where a parse and render have room: on the calling thread when its stack has
// kRenderStackBytes free (a thread start costs several times a small thumbnail), else on a fresh
// thread. False if the work threw or no thread could be started.
template <typename Work> bool RunOnRenderStack(Work& work)
{
    if (!StackHasRoom(kRenderStackBytes))
        return RunOnLargeStack(work);
    try {
        work();
        return true;
    } catch (...) {
        return false;
    }
}
