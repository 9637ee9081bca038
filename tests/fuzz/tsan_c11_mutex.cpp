// plutovg guards its font caches with C11 mutexes on Linux (critical sections on Windows). This
// clang's ThreadSanitizer does not intercept glibc's mtx_* functions, so it would not see those locks
// and would report every access under them as a race. These definitions take the place of glibc's
// for the stress program: the same POSIX mutexes that glibc itself uses underneath, through calls
// ThreadSanitizer does see.
#include <pthread.h>
#include <threads.h>

static_assert(sizeof(mtx_t) >= sizeof(pthread_mutex_t), "mtx_t holds a POSIX mutex");

namespace {

pthread_mutex_t* Posix(mtx_t* mutex)
{
    return reinterpret_cast<pthread_mutex_t*>(mutex);
}

} // namespace

extern "C" int mtx_init(mtx_t* mutex, int type)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    if (type & mtx_recursive)
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const int result = pthread_mutex_init(Posix(mutex), &attributes);
    pthread_mutexattr_destroy(&attributes);
    return result == 0 ? thrd_success : thrd_error;
}

extern "C" int mtx_lock(mtx_t* mutex)
{
    return pthread_mutex_lock(Posix(mutex)) == 0 ? thrd_success : thrd_error;
}

extern "C" int mtx_unlock(mtx_t* mutex)
{
    return pthread_mutex_unlock(Posix(mutex)) == 0 ? thrd_success : thrd_error;
}

extern "C" void mtx_destroy(mtx_t* mutex)
{
    pthread_mutex_destroy(Posix(mutex));
}
