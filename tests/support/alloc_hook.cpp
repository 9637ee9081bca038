// A test-only hook that makes one chosen allocation of operator new fail. The whole test
// program, lunasvg included, allocates through these replacements.
#include "support/alloc_hook.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations left before the armed one fails; zero or below means disarmed. With
// FailNthAllocation(3), the first two pass and the third fails.
std::atomic<long> countdown{0};
std::atomic<bool> failed{false};
std::atomic<long> live{0};

// True when this allocation is the armed one.
bool ShouldFail()
{
    if (countdown.load(std::memory_order_relaxed) <= 0)
        return false;
    // Only the thread whose decrement takes the count from 1 to 0 fails, so a single allocation
    // fails even under racing threads; later decrements go below zero, which reads as disarmed.
    if (countdown.fetch_sub(1) == 1) {
        failed = true;
        return true;
    }
    return false;
}

void* Allocate(std::size_t size)
{
    if (ShouldFail())
        return nullptr;
    // Zero-byte requests ask malloc for one byte, so that a null result only ever means a failed
    // allocation.
    void* p = std::malloc(size ? size : 1);
    if (p)
        live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void Release(void* p)
{
    // Deleting null leaves the live count as it is, matching Allocate, which counts only non-null
    // blocks.
    if (p)
        live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

} // namespace

void FailNthAllocation(long n)
{
    // Cleared before the countdown is set, so a failure seen afterwards belongs to this arming.
    failed = false;
    countdown = n;
}

bool AllocationFailed()
{
    return failed;
}

long LiveAllocations()
{
    return live.load();
}

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* p) noexcept
{
    Release(p);
}

void operator delete[](void* p) noexcept
{
    Release(p);
}

// Sized forms ignore the size and release like the others, keeping the live count balanced.
void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}
