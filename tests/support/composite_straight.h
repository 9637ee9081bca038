// Compositing straight RGBA pixels into an opaque 24-bit top-down display buffer: the reference the
// premultiplied compositor of render/composite.h is held to, by the tests, the benchmark and the
// fuzzers. The plugin composites only premultiplied pixels and has no use for it.
#pragma once

#include "render/composite.h"

#include <cstddef>
#include <cstdint>

// One pass over width x height pixels: src holds R, G, B, A bytes with straight colour, rows
// srcStride bytes apart; dst receives B, G, R bytes, rows dstStride bytes apart, and nothing
// behind a row's last pixel is written. Each channel is (s * a + b * (255 - a)) / 255, truncated,
// over backgroundColor (0x00BBGGRR) or, when checkerboard is set, over the checker grey of the
// pixel's cell, whose side is checkerCell pixels (see CheckerCellSide).
void CompositeToDisplay(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
                        int height, uint32_t backgroundColor, bool checkerboard, bool dark,
                        int checkerCell = kCheckerCell);

// The same without SIMD: what it does where SSE2 is missing and at the ends of rows.
void CompositeToDisplayScalar(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
                              int height, uint32_t backgroundColor, bool checkerboard, bool dark,
                              int checkerCell = kCheckerCell);
