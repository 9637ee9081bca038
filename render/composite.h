// Compositing rendered pixels, premultiplied as lunasvg leaves them, into an opaque 24-bit top-down
// display buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes between rows of a 24-bit display bitmap: 3 x width rounded up to a multiple of 4.
inline size_t DisplayRowStride(int width)
{
    return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
}

// Side of a checkerboard cell at 100 % scaling, in pixels; the viewer scales it with the screen.
constexpr int kCheckerCell = 8;
// Cells are drawn 1 to this many pixels a side; a side beyond is drawn at the nearest of the two.
constexpr int kMaxCheckerCell = 32;

inline int CheckerCellSide(int cell)
{
    return cell < 1 ? 1 : cell > kMaxCheckerCell ? kMaxCheckerCell : cell;
}

// The two greys of the checkerboard's cell x cell squares; the cell holding pixel (0, 0) is even.
inline uint8_t CheckerGrey(int x, int y, bool dark, int cell = kCheckerCell)
{
    cell = CheckerCellSide(cell);
    const bool odd = ((x / cell + y / cell) & 1) != 0;
    if (dark)
        return odd ? 72 : 112;
    return odd ? 192 : 255;
}

// One pass over width x height pixels as lunasvg renders them: src holds B, G, R, A bytes with colour
// premultiplied by alpha, rows srcStride bytes apart; dst receives B, G, R bytes, rows dstStride bytes
// apart, and nothing behind a row's last pixel is written. Each colour is straightened to c * 255 / a,
// truncated and kept to its low byte, as Bitmap::convertToRGBA does, then each channel is
// (s * a + b * (255 - a)) / 255, truncated, over backgroundColor (0x00BBGGRR) or, when checkerboard is
// set, over the checker grey of the pixel's cell, whose side is checkerCell pixels (see
// CheckerCellSide): exactly what the straight compositor the tests hold it to
// (tests/support/composite_straight.h) gives after Bitmap::convertToRGBA, without that extra pass
// over the rendering.
void CompositePremultipliedToDisplay(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
                                     int height, uint32_t backgroundColor, bool checkerboard, bool dark,
                                     int checkerCell = kCheckerCell);

// The same for rows top to top + rows - 1 of a picture composited a run of rows at a time (src and
// dst point at row top): the checkerboard's squares carry on across the runs, so the runs together
// give exactly the bytes of one call over the whole picture.
void CompositePremultipliedRowsToDisplay(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride,
                                         int width, int top, int rows, uint32_t backgroundColor, bool checkerboard,
                                         bool dark, int checkerCell = kCheckerCell);

// lunasvg's straight colour of a premultiplied channel c under alpha a, at [a * 256 + c]: c * 255 / a
// truncated and kept to its low byte, as Bitmap::convertToRGBA stores it. Shared read-only.
const uint8_t* StraightColourTable();

// The same without SIMD: what it does where SSE2 is missing and at the ends of rows. Declared here so
// that tests hold every path to the formula.
void CompositePremultipliedToDisplayScalar(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride,
                                           int width, int height, uint32_t backgroundColor, bool checkerboard,
                                           bool dark, int checkerCell = kCheckerCell);
