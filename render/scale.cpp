// Scaling a display bitmap to another size. Each output row mixes its two source rows down the
// column first, every value of the columns it reads, then takes pairs of those along the row.
#include "render/scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

static_assert(kScaleWeightOne == 128, "the mix of two rows is shifted by 14 bits: 128 x 128");

// Where one output pixel along a side takes its two source pixels, and the weight of the second
// in 128ths.
struct Taps {
    int first;
    int second;
    int weight;
};

// The taps of the pixels from `from` on, count of them, of a side of source pixels scaled to scaled.
std::vector<Taps> TapsOf(int source, int scaled, int from, int count)
{
    std::vector<Taps> taps(static_cast<size_t>(count));
    const double factor = static_cast<double>(source) / scaled;
    const auto clampToSide = [source](double position) {
        return std::clamp(static_cast<int>(std::floor(position)), 0, source - 1);
    };
    for (int i = 0; i < count; ++i) {
        const double centre = from + i + 0.5;
        if (factor <= 1.0) {
            const double position = centre * factor - 0.5;
            const double base = std::floor(position);
            const int weight = static_cast<int>((position - base) * kScaleWeightOne);
            taps[i] = {clampToSide(base), clampToSide(base + 1), weight};
        } else {
            // Two samples a quarter of the output pixel either side of its centre.
            taps[i] = {clampToSide((centre - 0.25) * factor), clampToSide((centre + 0.25) * factor),
                       kScaleWeightOne / 2};
        }
    }
    return taps;
}

// The two source rows of an output row mixed, every channel of the source columns from the first on:
// r0 * (one - w) + r1 * w.
void MixRows(const uint8_t* upper, const uint8_t* lower, int weight, size_t count, int16_t* out, bool simd)
{
    size_t i = 0;
#ifdef __SSE2__
    if (simd) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i below = _mm_set1_epi16(static_cast<short>(weight));
        const __m128i above = _mm_set1_epi16(static_cast<short>(kScaleWeightOne - weight));
        for (; i + 16 <= count; i += 16) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
            const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(u, zero), above),
                                              _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), below));
            const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(u, zero), above),
                                               _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), below));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), high);
        }
    }
#endif
    for (; i < count; ++i)
        out[i] = static_cast<int16_t>(upper[i] * (kScaleWeightOne - weight) + lower[i] * weight);
}

// A mixed row scaled along the row into display pixels: (a * (one - w) + b * w + one² / 2) / one²
// for each channel of the two source pixels of each output pixel.
void ScaleRow(const int16_t* mixed, int firstColumn, const std::vector<Taps>& columns, uint8_t* out, bool simd)
{
    constexpr int kRound = kScaleWeightOne * kScaleWeightOne / 2;
    const int width = static_cast<int>(columns.size());
    int x = 0;
#ifdef __SSE2__
    if (simd) {
        // A pixel's three channels and the next value, which its weight takes as well and the pack
        // then drops; four bytes written a pixel, the fourth overwritten by the next pixel, so the
        // last pixel of the row is left to the loop below.
        const __m128i round = _mm_set1_epi32(kRound);
        const auto pixel = [&](const Taps& t) {
            const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mixed + (t.first - firstColumn) * 3));
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mixed + (t.second - firstColumn) * 3));
            const __m128i weights = _mm_set1_epi32((t.weight << 16) | (kScaleWeightOne - t.weight));
            return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), round), 14);
        };
        for (; x + 5 <= width; x += 4) {
            const __m128i first = _mm_packs_epi32(pixel(columns[x]), pixel(columns[x + 1]));
            const __m128i second = _mm_packs_epi32(pixel(columns[x + 2]), pixel(columns[x + 3]));
            alignas(16) uint8_t bytes[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(first, second));
            for (int i = 0; i < 4; ++i)
                std::memcpy(out + (x + i) * 3, bytes + i * 4, 4);
        }
    }
#endif
    for (; x < width; ++x) {
        const Taps& t = columns[x];
        const int16_t* a = mixed + (t.first - firstColumn) * 3;
        const int16_t* b = mixed + (t.second - firstColumn) * 3;
        for (int channel = 0; channel < 3; ++channel)
            out[x * 3 + channel] =
                static_cast<uint8_t>((a[channel] * (kScaleWeightOne - t.weight) + b[channel] * t.weight + kRound) >> 14);
    }
}

void Scale(const uint8_t* src, size_t srcStride, int srcWidth, int srcHeight, int scaledWidth, int scaledHeight,
           ScaledBlock block, uint8_t* dst, size_t dstStride, bool simd)
{
    if (srcWidth <= 0 || srcHeight <= 0 || scaledWidth <= 0 || scaledHeight <= 0 || block.width <= 0 ||
        block.height <= 0)
        return;
    const std::vector<Taps> columns = TapsOf(srcWidth, scaledWidth, block.left, block.width);
    const std::vector<Taps> rows = TapsOf(srcHeight, scaledHeight, block.top, block.height);
    // The source columns the block reads, mixed down the column once per output row; one value
    // more, which the SIMD loop reads beside the last pixel.
    const int firstColumn = std::min(columns.front().first, columns.back().first);
    const int lastColumn = std::max(columns.front().second, columns.back().second);
    const size_t count = static_cast<size_t>(lastColumn - firstColumn + 1) * 3;
    std::vector<int16_t> mixed(count + 1);
    for (int y = 0; y < block.height; ++y) {
        const Taps& row = rows[y];
        MixRows(src + srcStride * row.first + firstColumn * 3, src + srcStride * row.second + firstColumn * 3,
                row.weight, count, mixed.data(), simd);
        ScaleRow(mixed.data(), firstColumn, columns, dst + dstStride * y, simd);
    }
}

} // namespace

void ScaleDisplayBlock(const uint8_t* src, size_t srcStride, int srcWidth, int srcHeight, int scaledWidth,
                       int scaledHeight, ScaledBlock block, uint8_t* dst, size_t dstStride)
{
    Scale(src, srcStride, srcWidth, srcHeight, scaledWidth, scaledHeight, block, dst, dstStride, true);
}

void ScaleDisplayBlockScalar(const uint8_t* src, size_t srcStride, int srcWidth, int srcHeight, int scaledWidth,
                             int scaledHeight, ScaledBlock block, uint8_t* dst, size_t dstStride)
{
    Scale(src, srcStride, srcWidth, srcHeight, scaledWidth, scaledHeight, block, dst, dstStride, false);
}
