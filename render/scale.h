// Scaling a display bitmap to another size: what the viewer shows while the render at that size is
// on its way. Plain arithmetic over 24-bit rows, so that it costs the pixels shown and no more.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of a scaled picture, in the scaled picture's pixels.
struct ScaledBlock {
    int left;
    int top;
    int width;
    int height;
};

// Weights are in 128ths.
constexpr int kScaleWeightOne = 128;

// Writes the block of the source (srcWidth x srcHeight display pixels, B, G, R, rows srcStride bytes
// apart) scaled to scaledWidth x scaledHeight into dst, rows dstStride bytes apart, and nothing
// behind each row's last pixel; pixel centres map onto pixel centres. Along each side an output
// pixel takes two source pixels a and b with a weight w of b: enlarged, the two around its centre
// and the distance to the first (bilinear, w truncated to 128ths); shrunk, the two under the points
// a quarter of the output pixel either side of its centre, half each. With v(a) = a of the first
// row * (128 - w') + a of the second row * w' down the column, each channel is
//   (v(a) * (128 - w) + v(b) * w + 8192) >> 14.
// Scaling to the same size copies the pixels. The block must lie within the scaled picture.
void ScaleDisplayBlock(const uint8_t* src, size_t srcStride, int srcWidth, int srcHeight, int scaledWidth,
                       int scaledHeight, ScaledBlock block, uint8_t* dst, size_t dstStride);

// The same without SIMD, as it runs at the ends of rows; declared so that tests hold both to the
// formula.
void ScaleDisplayBlockScalar(const uint8_t* src, size_t srcStride, int srcWidth, int srcHeight, int scaledWidth,
                             int scaledHeight, ScaledBlock block, uint8_t* dst, size_t dstStride);
