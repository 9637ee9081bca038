// Compositing premultiplied pixels, as lunasvg renders them, into an opaque 24-bit top-down display
// buffer.
#include "render/composite.h"

#include "render/composite_rows.h"

using compositing::CompositeRows;

// This is the compositor's one table, built on first use and shared, not a copy.
const uint8_t* StraightColourTable()
{
    return compositing::StraightTable();
}

void CompositePremultipliedToDisplay(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
                                     int height, uint32_t backgroundColor, bool checkerboard, bool dark,
                                     int checkerCell)
{
    // The template argument selects premultiplied B, G, R, A input. true lets SSE2, where
    // compiled, take 16-pixel steps, and the scalar loop finishes each row's remainder.
    CompositeRows<true>(src, srcStride, dst, dstStride, width, height, backgroundColor, checkerboard, dark, checkerCell,
                        true);
}

void CompositePremultipliedToDisplayScalar(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride,
                                           int width, int height, uint32_t backgroundColor, bool checkerboard,
                                           bool dark, int checkerCell)
{
    // With false, every pixel goes through CompositeRowScalar, so tests can hold the SIMD path to
    // the same bytes.
    CompositeRows<true>(src, srcStride, dst, dstStride, width, height, backgroundColor, checkerboard, dark, checkerCell,
                        false);
}
