// Shared by the fuzz targets and the stress program: checks that stop the run.
#pragma once

#include <cstdio>
#include <cstdlib>

// A failed check is a crash to libFuzzer: it keeps the input and stops.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

