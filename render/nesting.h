// How deeply the elements of an SVG text nest, from a plain scan of its bytes.
#pragma once

#include <cstdint>

// Deeper drawings are refused before parsing: far beyond anything drawn by hand or by tools,
// and well within what the render thread's stack takes.
constexpr uint32_t kMaxElementNesting = 10000;

// The greatest number of elements open at once. Comments, CDATA sections, processing
// instructions and declarations open nothing; '>' inside quoted attribute values ends no tag.
// Stops counting once limit is exceeded and returns limit + 1.
uint32_t ElementNesting(const uint8_t* bytes, uint32_t size, uint32_t limit);
