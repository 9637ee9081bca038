// A test-only hook that makes one chosen allocation of operator new fail. The whole test
// program, lunasvg included, allocates through these replacements.
#include "support/alloc_hook.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> countdown{0};
std::atomic<bool> failed{false};

// True when this allocation is the armed one.
bool ShouldFail()
{
    if (countdown.load(std::memory_order_relaxed) <= 0)
        return false;
    if (countdown.fetch_sub(1) == 1) {
        failed = true;
        return true;
    }
    return false;
}

void* Allocate(std::size_t size)
{
    return ShouldFail() ? nullptr : std::malloc(size ? size : 1);
}

} // namespace

void FailNthAllocation(long n)
{
    failed = false;
    countdown = n;
}

bool AllocationFailed()
{
    return failed;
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
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
