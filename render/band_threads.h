// The threads a large render's bands run on, on Windows.
#pragma once

#include "render/bands.h"

// Logical processors of the system, at most kMaxBandThreads: the threads a render may use.
int BandThreadCount();

// Runs body(context) on the calling thread and threads - 1 more, each with a stack of stackBytes
// (reserved), and waits for all of them; false when not every thread could start.
bool RunOnBandThreads(int threads, unsigned stackBytes, void (*body)(void*), void* context);

// Threads for a render on this system, each with the stack a render needs (render/large_stack.h).
BandThreads BandThreadsFor();
