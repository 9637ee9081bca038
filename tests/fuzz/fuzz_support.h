// Shared by the fuzz targets and the stress program: checks that stop the run, and a thread with a
// large stack for deep drawings as the plugin has on Windows.
#pragma once

#include <pthread.h>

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

// Sanitized frames are several times larger than plain ones; the plugin's 64 MiB becomes this.
constexpr size_t kFuzzLargeStackBytes = size_t{512} << 20;

// Runs work() to its end on a thread with a large stack; false if no thread could be started.
template <typename Work> bool RunOnLargeStack(Work& work)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setstacksize(&attributes, kFuzzLargeStackBytes);
    pthread_t thread;
    const bool started =
        pthread_create(&thread, &attributes,
                       [](void* context) -> void* {
                           (*static_cast<Work*>(context))();
                           return nullptr;
                       },
                       &work) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_join(thread, nullptr);
    return started;
}
