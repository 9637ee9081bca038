// The row loops shared by the two compositors of composite.h, each instantiated once for straight
// and once for premultiplied pixels. Internal to the rasterizer: only composite*.cpp include it.
#pragma once

#include "render/composite.h"

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace compositing {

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

// What lies under one row: a colour, or two checker greys taking turns every cell pixels.
struct RowBackground {
    uint8_t r, g, b;
    bool checkerboard;
    // Side of a checker cell (see CheckerCellSide).
    int cell;
    // Grey of the cells whose x div cell is even, and of the others.
    uint8_t evenCellGrey, oddCellGrey;

    uint8_t GreyAt(int x) const { return (x / cell) & 1 ? oddCellGrey : evenCellGrey; }
};

inline RowBackground BackgroundOfRow(int y, uint32_t backgroundColor, bool checkerboard, bool dark, int cell)
{
    RowBackground row;
    row.r = backgroundColor & 0xFF;
    row.g = (backgroundColor >> 8) & 0xFF;
    row.b = (backgroundColor >> 16) & 0xFF;
    row.checkerboard = checkerboard;
    row.cell = CheckerCellSide(cell);
    row.evenCellGrey = CheckerGrey(0, y, dark, row.cell);
    row.oddCellGrey = CheckerGrey(row.cell, y, dark, row.cell);
    return row;
}

// lunasvg's straight colour of a premultiplied channel c under alpha a, at [a * 256 + c]: c * 255 / a
// truncated and kept to its low byte, as Bitmap::convertToRGBA stores it. Shared read-only by all threads.
inline const uint8_t* StraightTable()
{
    static const std::array<uint8_t, 256 * 256> table = [] {
        std::array<uint8_t, 256 * 256> t = {};
        for (unsigned a = 1; a < 256; ++a)
            for (unsigned c = 0; c < 256; ++c)
                t[a * 256 + c] = static_cast<uint8_t>(c * 255 / a);
        return t;
    }();
    return table.data();
}

// Straight pixels come as R, G, B, A; premultiplied ones as lunasvg keeps them, B, G, R, A.
template <bool premultiplied>
inline void CompositeRowScalar(const uint8_t* s, uint8_t* d, int from, int to, const RowBackground& background)
{
    constexpr int red = premultiplied ? 2 : 0, blue = premultiplied ? 0 : 2;
    const uint8_t* straight = premultiplied ? StraightTable() : nullptr;
    s += static_cast<size_t>(from) * 4;
    d += static_cast<size_t>(from) * 3;
    for (int x = from; x < to; ++x, s += 4, d += 3) {
        const unsigned a = s[3];
        if (a == 255) {
            d[0] = s[blue];
            d[1] = s[1];
            d[2] = s[red];
            continue;
        }
        unsigned r = background.r, g = background.g, b = background.b;
        if (background.checkerboard)
            r = g = b = background.GreyAt(x);
        if (a == 0) {
            d[0] = static_cast<uint8_t>(b);
            d[1] = static_cast<uint8_t>(g);
            d[2] = static_cast<uint8_t>(r);
            continue;
        }
        unsigned sr = s[red], sg = s[1], sb = s[blue];
        if (premultiplied) {
            const uint8_t* row = straight + a * 256;
            sr = row[sr];
            sg = row[sg];
            sb = row[sb];
        }
        d[0] = Blend(sb, a, b);
        d[1] = Blend(sg, a, g);
        d[2] = Blend(sr, a, r);
    }
}

#ifdef __SSE2__

// Sixteen pixels a step: 64 source bytes in, 48 display bytes out in three stores, nothing written
// beyond them. What lies under a step repeats every two checker cells, so a row has at most
// kMaxStepBackgrounds different ones (one for 8-pixel cells, whose pair a step covers exactly), each
// worked out once per row parity.
struct SimdRowBackground {
    // Each pair of pixels of a step as 16-bit lanes, first pixel low: R, G, B, 0 and B, G, R, 0.
    // A cell's edge may fall between any two pixels.
    __m128i pairRgba[8];
    __m128i pairBgra[8];
    // A fully transparent step as it is stored, and its quarters as B, G, R, 0 pixels.
    __m128i stored[3];
    __m128i quarterBgr0[4];
};

// Four pixels of B, G, R and any fourth byte to their 12 bytes B, G, R, ... at the bottom of the register.
inline __m128i PackFourBgr(__m128i bgrx)
{
    const __m128i lowPixel = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i highPixel =
        _mm_set_epi32(0x0000FFFF, static_cast<int>(0xFF000000), 0x0000FFFF, static_cast<int>(0xFF000000));
    // Per 64-bit lane: the even pixel's three bytes, then the odd pixel's next to them.
    const __m128i pairs =
        _mm_or_si128(_mm_and_si128(bgrx, lowPixel), _mm_and_si128(_mm_srli_epi64(bgrx, 8), highPixel));
    return _mm_or_si128(_mm_move_epi64(pairs), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
}

// Four straight RGBA pixels to B, G, R, 0.
inline __m128i RgbaToBgr0(__m128i rgba)
{
    const __m128i redBlue = _mm_and_si128(rgba, _mm_set1_epi32(0x00FF00FF));
    const __m128i green = _mm_and_si128(rgba, _mm_set1_epi32(0x0000FF00));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(redBlue, 16), _mm_srli_epi32(redBlue, 16)), green);
}

// Sixteen B, G, R, x pixels, four to a register, stored as 48 bytes.
inline void StoreStep(uint8_t* d, __m128i q0, __m128i q1, __m128i q2, __m128i q3)
{
    const __m128i c0 = PackFourBgr(q0), c1 = PackFourBgr(q1), c2 = PackFourBgr(q2), c3 = PackFourBgr(q3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
}

// Two pixels of 16-bit lanes over the background, each channel (s * a + b * (255 - a)) / 255 exactly.
inline __m128i BlendTwo(__m128i colour, __m128i alpha, __m128i background)
{
    // At most 255 * 255: fits an unsigned 16-bit lane, so the wrapping adds are exact.
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(colour, alpha),
                                      _mm_mullo_epi16(background, _mm_sub_epi16(_mm_set1_epi16(255), alpha)));
    return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Each pixel's alpha in all four of its 16-bit lanes.
inline __m128i SpreadAlpha(__m128i twoPixels)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(twoPixels, 0xFF), 0xFF);
}

// Four straight pixels over the backgrounds of their two pairs.
inline __m128i BlendFour(__m128i pixels, __m128i backgroundLo, __m128i backgroundHi)
{
    const __m128i lo = _mm_unpacklo_epi8(pixels, _mm_setzero_si128());
    const __m128i hi = _mm_unpackhi_epi8(pixels, _mm_setzero_si128());
    return _mm_packus_epi16(BlendTwo(lo, SpreadAlpha(lo), backgroundLo), BlendTwo(hi, SpreadAlpha(hi), backgroundHi));
}

// ceil(65536 / a) for alpha a from 2 up, 0 below, four times over: one pixel's lanes in one load. A
// quotient taken with it is the exact one or one more.
inline const uint64_t* ReciprocalTable()
{
    static const std::array<uint64_t, 256> table = [] {
        std::array<uint64_t, 256> t = {};
        for (uint64_t a = 2; a < 256; ++a)
            t[a] = ((65536 + a - 1) / a) * 0x0001000100010001ull;
        return t;
    }();
    return table.data();
}

// c * 255 / a truncated for colours c no greater than their alpha a, exactly, in 16-bit lanes.
inline __m128i StraightenTwo(__m128i colour, __m128i alpha, __m128i reciprocal)
{
    const __m128i n = _mm_mullo_epi16(colour, _mm_set1_epi16(255));
    __m128i q = _mm_mulhi_epu16(n, reciprocal);
    // q * a is at most 256 * 255 and fits; where it passes n, q is the one too many.
    const __m128i fits = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_mullo_epi16(q, alpha), n), _mm_setzero_si128());
    q = _mm_add_epi16(q, _mm_andnot_si128(fits, _mm_set1_epi16(-1)));
    // Under alpha 1 colours are 0 or 1, and their straight values n itself.
    const __m128i one = _mm_cmpeq_epi16(alpha, _mm_set1_epi16(1));
    return _mm_or_si128(_mm_andnot_si128(one, q), _mm_and_si128(one, n));
}

// Four straight pixels made from premultiplied ones the way lunasvg's conversion does it, through the
// table one at a time: only for colours above their alpha, which lunasvg never renders.
inline __m128i StraightenFourByTable(__m128i bgra, const uint8_t* straight)
{
    alignas(16) uint8_t p[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(p), bgra);
    for (int i = 0; i < 16; i += 4) {
        const uint8_t* row = straight + p[i + 3] * 256;
        p[i] = row[p[i]];
        p[i + 1] = row[p[i + 1]];
        p[i + 2] = row[p[i + 2]];
    }
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

// The reciprocals of the alphas of two unpacked pixels, each in its pixel's four lanes.
inline __m128i ReciprocalsOfTwo(const uint64_t* reciprocals, __m128i twoPixels)
{
    const __m128i first =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(reciprocals + _mm_extract_epi16(twoPixels, 3)));
    const __m128i second =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(reciprocals + _mm_extract_epi16(twoPixels, 7)));
    return _mm_unpacklo_epi64(first, second);
}

// Four premultiplied pixels over the backgrounds of their two pairs, straightened on the way.
inline __m128i BlendPremultipliedFour(__m128i bgra, __m128i backgroundLo, __m128i backgroundHi,
                                      const uint64_t* reciprocals, const uint8_t* straight)
{
    const __m128i lo = _mm_unpacklo_epi8(bgra, _mm_setzero_si128());
    const __m128i hi = _mm_unpackhi_epi8(bgra, _mm_setzero_si128());
    const __m128i alphaLo = SpreadAlpha(lo), alphaHi = SpreadAlpha(hi);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi16(lo, alphaLo), _mm_cmpgt_epi16(hi, alphaHi))))
        return BlendFour(StraightenFourByTable(bgra, straight), backgroundLo, backgroundHi);
    const __m128i straightLo = StraightenTwo(lo, alphaLo, ReciprocalsOfTwo(reciprocals, lo));
    const __m128i straightHi = StraightenTwo(hi, alphaHi, ReciprocalsOfTwo(reciprocals, hi));
    return _mm_packus_epi16(BlendTwo(straightLo, alphaLo, backgroundLo), BlendTwo(straightHi, alphaHi, backgroundHi));
}

// The background of the step starting at pixel x of the row.
inline SimdRowBackground SimdBackgroundOfStep(const RowBackground& row, int x)
{
    SimdRowBackground simd;
    uint8_t bytes[48];
    uint8_t r[16], g[16], b[16];
    for (int i = 0; i < 16; ++i) {
        r[i] = row.r, g[i] = row.g, b[i] = row.b;
        if (row.checkerboard)
            r[i] = g[i] = b[i] = row.GreyAt(x + i);
        bytes[i * 3] = b[i];
        bytes[i * 3 + 1] = g[i];
        bytes[i * 3 + 2] = r[i];
    }
    for (int i = 0; i < 16; i += 2) {
        simd.pairRgba[i / 2] = _mm_set_epi16(0, b[i + 1], g[i + 1], r[i + 1], 0, b[i], g[i], r[i]);
        simd.pairBgra[i / 2] = _mm_set_epi16(0, r[i + 1], g[i + 1], b[i + 1], 0, r[i], g[i], b[i]);
    }
    const auto bgr0 = [&](int i) { return static_cast<int>(b[i] | g[i] << 8 | r[i] << 16); };
    for (int i = 0; i < 16; i += 4)
        simd.quarterBgr0[i / 4] = _mm_set_epi32(bgr0(i + 3), bgr0(i + 2), bgr0(i + 1), bgr0(i));
    for (int i = 0; i < 3; ++i)
        simd.stored[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    return simd;
}

// Four pixels of a step across an edge, which are mostly empty or solid too, as B, G, R, x.
template <bool premultiplied>
inline __m128i CompositeQuarter(__m128i pixels, int quarter, const SimdRowBackground& background,
                                const uint64_t* reciprocals, const uint8_t* straight)
{
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000));
    const __m128i alpha = _mm_and_si128(pixels, alphaMask);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF)
        return background.quarterBgr0[quarter];
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF)
        return premultiplied ? pixels : RgbaToBgr0(pixels);
    if (premultiplied)
        return BlendPremultipliedFour(pixels, background.pairBgra[2 * quarter], background.pairBgra[2 * quarter + 1],
                                      reciprocals, straight);
    return RgbaToBgr0(BlendFour(pixels, background.pairRgba[2 * quarter], background.pairRgba[2 * quarter + 1]));
}

// Steps of a row take the backgrounds in turn, starting again after the last.
constexpr int kMaxStepBackgrounds = kMaxCheckerCell;

inline int Gcd(int a, int b)
{
    while (b) {
        const int rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

// How many different step backgrounds a row has: the steps in two checker cells' worth of pixels
// before the pattern starts again (16 and 2 x cell pixels both end there), 1 without a checkerboard.
inline int StepBackgroundCount(bool checkerboard, int cell)
{
    return checkerboard ? 2 * cell / Gcd(16, 2 * cell) : 1;
}

// Returns the first pixel it did not composite.
template <bool premultiplied>
inline int CompositeRowSse2(const uint8_t* s, uint8_t* d, int width, const SimdRowBackground* backgrounds,
                            int backgroundCount)
{
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000));
    const uint8_t* straight = premultiplied ? StraightTable() : nullptr;
    const uint64_t* reciprocals = premultiplied ? ReciprocalTable() : nullptr;
    int x = 0;
    for (int next = 0; x + 16 <= width; x += 16, s += 64, d += 48) {
        const SimdRowBackground& background = backgrounds[next];
        next = next + 1 == backgroundCount ? 0 : next + 1;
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
            if (premultiplied)
                StoreStep(d, p0, p1, p2, p3);
            else
                StoreStep(d, RgbaToBgr0(p0), RgbaToBgr0(p1), RgbaToBgr0(p2), RgbaToBgr0(p3));
            continue;
        }
        StoreStep(d, CompositeQuarter<premultiplied>(p0, 0, background, reciprocals, straight),
                  CompositeQuarter<premultiplied>(p1, 1, background, reciprocals, straight),
                  CompositeQuarter<premultiplied>(p2, 2, background, reciprocals, straight),
                  CompositeQuarter<premultiplied>(p3, 3, background, reciprocals, straight));
    }
    return x;
}

#endif

template <bool premultiplied>
inline void CompositeRows(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width, int height,
                          uint32_t backgroundColor, bool checkerboard, bool dark, int checkerCell, bool simd)
{
    const int cell = CheckerCellSide(checkerCell);
#ifdef __SSE2__
    // Rows of one checker parity share their step backgrounds; there are two parities.
    const int backgroundCount = StepBackgroundCount(checkerboard, cell);
    SimdRowBackground steps[2][kMaxStepBackgrounds];
    if (simd) {
        for (int parity = 0; parity < 2; ++parity) {
            const RowBackground row = BackgroundOfRow(parity * cell, backgroundColor, checkerboard, dark, cell);
            for (int i = 0; i < backgroundCount; ++i)
                steps[parity][i] = SimdBackgroundOfStep(row, i * 16);
        }
    }
#endif
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
        int done = 0;
#ifdef __SSE2__
        if (simd)
            done = CompositeRowSse2<premultiplied>(s, d, width, steps[(y / cell) & 1], backgroundCount);
#endif
        CompositeRowScalar<premultiplied>(s, d, done, width,
                                          BackgroundOfRow(y, backgroundColor, checkerboard, dark, cell));
    }
}

} // namespace compositing
