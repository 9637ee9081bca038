// A test-only hook that makes one chosen allocation of operator new fail, and counts what
// operator new has handed out and not yet had back.
#pragma once

// From now on, the nth allocation through operator new (any thread) fails: the throwing forms
// throw std::bad_alloc, the nothrow forms return null. 0 disarms.
void FailNthAllocation(long n);
// Whether the armed allocation has been reached since the hook was armed.
bool AllocationFailed();
// Blocks from operator new not yet deleted, over the whole program.
long LiveAllocations();
