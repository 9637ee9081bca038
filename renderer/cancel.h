/* Stopping a render that is no longer wanted. A thread names the flag its renders poll; the
   library's long loops ask whether it is raised (between elements, in the rasterizer's rows, in the
   filters' passes) and end early, the render then giving no picture. */
#ifndef RENDERER_CANCEL_H
#define RENDERER_CANCEL_H

#ifdef __cplusplus
extern "C" {
#endif

/* The flag the calling thread's renders poll, an int that another thread sets to non-zero (with
   an atomic store); null for none. */
void renderer_set_cancel_flag(const int* flag);
const int* renderer_cancel_flag(void);

/* Whether the calling thread's flag is raised. */
int renderer_cancelled(void);

#ifdef __cplusplus
}

#include <exception>

namespace lunasvg {

// What the library's C++ code throws where it finds its thread's render cancelled: the document is
// not loaded, or its render gives no picture, as for any other that cannot be drawn.
class RenderCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "lunasvg: render cancelled"; }
};

inline void throwIfCancelled()
{
    if(renderer_cancelled())
        throw RenderCancelled();
}

} // namespace lunasvg
#endif

#endif
