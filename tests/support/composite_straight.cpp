// Compositing straight RGBA pixels into an opaque 24-bit top-down display buffer, from the same rows
// as the premultiplied compositor.
#include "composite_straight.h"

#include "render/composite_rows.h"

using compositing::CompositeRows;

void CompositeToDisplay(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width, int height,
                        uint32_t backgroundColor, bool checkerboard, bool dark, int checkerCell)
{
    CompositeRows<false>(src, srcStride, dst, dstStride, width, height, backgroundColor, checkerboard, dark,
                         checkerCell, true);
}

void CompositeToDisplayScalar(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
                              int height, uint32_t backgroundColor, bool checkerboard, bool dark, int checkerCell)
{
    CompositeRows<false>(src, srcStride, dst, dstStride, width, height, backgroundColor, checkerboard, dark,
                         checkerCell, false);
}
