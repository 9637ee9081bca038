// Compositing straight RGBA pixels into an opaque 24-bit top-down display buffer.
#include "render/composite.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// n / 255 truncated, exact for every n below 65536, which holds any s * a + b * (255 - a). A multiply
// and a shift instead of a division; the SIMD path does the same on 16-bit lanes.
inline unsigned Div255(unsigned n)
{
    return (n * 0x8081u) >> 23;
}

inline uint8_t Blend(unsigned source, unsigned alpha, unsigned background)
{
    return static_cast<uint8_t>(Div255(source * alpha + background * (255 - alpha)));
}

// What lies under one row: a colour, or two checker greys taking turns every 8 pixels.
struct RowBackground {
    uint8_t r, g, b;
    bool checkerboard;
    // Grey of the cells whose x div 8 is even, and of the others.
    uint8_t evenCellGrey, oddCellGrey;
};

RowBackground BackgroundOfRow(int y, uint32_t backgroundColor, bool checkerboard, bool dark)
{
    RowBackground row;
    row.r = backgroundColor & 0xFF;
    row.g = (backgroundColor >> 8) & 0xFF;
    row.b = (backgroundColor >> 16) & 0xFF;
    row.checkerboard = checkerboard;
    row.evenCellGrey = CheckerGrey(0, y, dark);
    row.oddCellGrey = CheckerGrey(8, y, dark);
    return row;
}

void CompositeRowScalar(const uint8_t* s, uint8_t* d, int from, int to, const RowBackground& background)
{
    s += static_cast<size_t>(from) * 4;
    d += static_cast<size_t>(from) * 3;
    for (int x = from; x < to; ++x, s += 4, d += 3) {
        const unsigned a = s[3];
        if (a == 255) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            continue;
        }
        unsigned r = background.r, g = background.g, b = background.b;
        if (background.checkerboard)
            r = g = b = (x >> 3) & 1 ? background.oddCellGrey : background.evenCellGrey;
        if (a == 0) {
            d[0] = static_cast<uint8_t>(b);
            d[1] = static_cast<uint8_t>(g);
            d[2] = static_cast<uint8_t>(r);
            continue;
        }
        d[0] = Blend(s[2], a, b);
        d[1] = Blend(s[1], a, g);
        d[2] = Blend(s[0], a, r);
    }
}

#ifdef __SSE2__

// Sixteen pixels a step: 64 source bytes in, 48 display bytes out in three stores, nothing written
// beyond them. A step that starts at a multiple of 16 covers two whole checker cells, so every step
// of a row sees the same background and it is worked out once per row.
struct SimdRowBackground {
    // Each quarter of a step as 16-bit R, G, B, 0 lanes for two pixels.
    __m128i quarter[4];
    // A fully transparent step as it is stored.
    __m128i stored[3];
};

// Four pixels of B, G, R, 0 in 32-bit lanes to their 12 bytes B, G, R, ... at the bottom of the register.
inline __m128i PackFourBgr(__m128i bgr0)
{
    const __m128i lowPixel = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i highPixel =
        _mm_set_epi32(0x0000FFFF, static_cast<int>(0xFF000000), 0x0000FFFF, static_cast<int>(0xFF000000));
    // Per 64-bit lane: the even pixel's three bytes, then the odd pixel's next to them.
    const __m128i pairs =
        _mm_or_si128(_mm_and_si128(bgr0, lowPixel), _mm_and_si128(_mm_srli_epi64(bgr0, 8), highPixel));
    return _mm_or_si128(_mm_move_epi64(pairs), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
}

// Four straight RGBA pixels to B, G, R, 0.
inline __m128i RgbaToBgr0(__m128i rgba)
{
    const __m128i redBlue = _mm_and_si128(rgba, _mm_set1_epi32(0x00FF00FF));
    const __m128i green = _mm_and_si128(rgba, _mm_set1_epi32(0x0000FF00));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(redBlue, 16), _mm_srli_epi32(redBlue, 16)), green);
}

// Four B, G, R, 0 pixels stored as 48 bytes with the next three quarters.
inline void StoreStep(uint8_t* d, __m128i q0, __m128i q1, __m128i q2, __m128i q3)
{
    const __m128i c0 = PackFourBgr(q0), c1 = PackFourBgr(q1), c2 = PackFourBgr(q2), c3 = PackFourBgr(q3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
}

// Four straight RGBA pixels over the background, each channel (s * a + b * (255 - a)) / 255 exactly.
inline __m128i BlendFour(__m128i rgba, __m128i background)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i reciprocal = _mm_set1_epi16(static_cast<short>(0x8081));
    const __m128i lo = _mm_unpacklo_epi8(rgba, zero);
    const __m128i hi = _mm_unpackhi_epi8(rgba, zero);
    const __m128i alphaLo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF);
    const __m128i alphaHi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF);
    // At most 255 * 255: fits an unsigned 16-bit lane, so the wrapping adds are exact.
    const __m128i sumLo =
        _mm_add_epi16(_mm_mullo_epi16(lo, alphaLo), _mm_mullo_epi16(background, _mm_sub_epi16(full, alphaLo)));
    const __m128i sumHi =
        _mm_add_epi16(_mm_mullo_epi16(hi, alphaHi), _mm_mullo_epi16(background, _mm_sub_epi16(full, alphaHi)));
    const __m128i quotientLo = _mm_srli_epi16(_mm_mulhi_epu16(sumLo, reciprocal), 7);
    const __m128i quotientHi = _mm_srli_epi16(_mm_mulhi_epu16(sumHi, reciprocal), 7);
    return _mm_packus_epi16(quotientLo, quotientHi);
}

SimdRowBackground SimdBackgroundOfRow(const RowBackground& row)
{
    SimdRowBackground simd;
    uint8_t bytes[48];
    for (int i = 0; i < 16; ++i) {
        uint8_t r = row.r, g = row.g, b = row.b;
        if (row.checkerboard)
            r = g = b = i < 8 ? row.evenCellGrey : row.oddCellGrey;
        bytes[i * 3] = b;
        bytes[i * 3 + 1] = g;
        bytes[i * 3 + 2] = r;
        if (i % 4 == 0)
            simd.quarter[i / 4] = _mm_set_epi16(0, b, g, r, 0, b, g, r);
    }
    for (int i = 0; i < 3; ++i)
        simd.stored[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    return simd;
}

// Returns the first pixel it did not composite.
int CompositeRowSse2(const uint8_t* s, uint8_t* d, int width, const SimdRowBackground& background)
{
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000));
    int x = 0;
    for (; x + 16 <= width; x += 16, s += 64, d += 48) {
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        const __m128i p3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
        // Drawings are mostly empty or solid: whole steps of either skip the arithmetic.
        const __m128i anyAlpha = _mm_and_si128(_mm_or_si128(_mm_or_si128(p0, p1), _mm_or_si128(p2, p3)), alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(anyAlpha, _mm_setzero_si128())) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), background.stored[0]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), background.stored[1]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), background.stored[2]);
            continue;
        }
        const __m128i allAlpha = _mm_and_si128(_mm_and_si128(_mm_and_si128(p0, p1), _mm_and_si128(p2, p3)), alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(allAlpha, alphaMask)) == 0xFFFF) {
            StoreStep(d, RgbaToBgr0(p0), RgbaToBgr0(p1), RgbaToBgr0(p2), RgbaToBgr0(p3));
            continue;
        }
        StoreStep(d, RgbaToBgr0(BlendFour(p0, background.quarter[0])), RgbaToBgr0(BlendFour(p1, background.quarter[1])),
                  RgbaToBgr0(BlendFour(p2, background.quarter[2])), RgbaToBgr0(BlendFour(p3, background.quarter[3])));
    }
    return x;
}

#endif

} // namespace

void CompositeToDisplay(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width, int height,
                        uint32_t backgroundColor, bool checkerboard, bool dark)
{
#ifdef __SSE2__
    // Rows of one checker parity share their background; there are two.
    const SimdRowBackground simd[2] = {
        SimdBackgroundOfRow(BackgroundOfRow(0, backgroundColor, checkerboard, dark)),
        SimdBackgroundOfRow(BackgroundOfRow(8, backgroundColor, checkerboard, dark)),
    };
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
        const int done = CompositeRowSse2(s, d, width, simd[(y >> 3) & 1]);
        CompositeRowScalar(s, d, done, width, BackgroundOfRow(y, backgroundColor, checkerboard, dark));
    }
#else
    CompositeToDisplayScalar(src, srcStride, dst, dstStride, width, height, backgroundColor, checkerboard, dark);
#endif
}

void CompositeToDisplayScalar(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
                              int height, uint32_t backgroundColor, bool checkerboard, bool dark)
{
    for (int y = 0; y < height; ++y)
        CompositeRowScalar(src + static_cast<size_t>(y) * srcStride, dst + static_cast<size_t>(y) * dstStride, 0, width,
                           BackgroundOfRow(y, backgroundColor, checkerboard, dark));
}
