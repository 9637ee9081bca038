// The pixel work of filter effects and blend modes, on premultiplied 0xAARRGGBB buffers.
#include "renderer/filters/filter_engine.h"

#include "renderer/cancel.h"
#include "renderer/filters/filter_pixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lunasvg {

namespace {

using namespace filter_pixels;

// For each alpha and premultiplied channel value, the premultiplied value in the other colour space: the
// channel straightened, converted and premultiplied again, all in one look-up.
struct ColorTables {
    // Indexed as alpha * 256 + channel, so each direction has 65,536 entries, one row of 256 per
    // alpha value, and converting a premultiplied channel needs no division at run time.
    std::array<uint8_t, 256 * 256> toLinear;
    std::array<uint8_t, 256 * 256> toSRGB;
};

// Built once, then only read, by every thread.
const ColorTables& ColorSpaceTables()
{
    // Two 256-entry curves on straight colour are built first from the sRGB transfer formulas, and
    // the two-dimensional tables are filled from them; the static local is initialised only once,
    // even when several threads call at the same time.
    static const ColorTables tables = [] {
        std::array<uint8_t, 256> toLinear, toSRGB;
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            // toLinear decodes an sRGB value into linear light and toSRGB encodes linear light
            // back; both are rounded to the nearest byte and capped at 255.
            const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            const double srgb = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
            toLinear[i] = static_cast<uint8_t>(std::min(255.0, std::floor(linear * 255.0 + 0.5)));
            toSRGB[i] = static_cast<uint8_t>(std::min(255.0, std::floor(srgb * 255.0 + 0.5)));
        }

        // Every (a, c) pair gets an entry, including pairs where c is larger than a, so a look-up
        // on any pixel stays inside the table.
        ColorTables t;
        for (uint32_t a = 0; a < 256; ++a) {
            for (uint32_t c = 0; c < 256; ++c) {
                // A premultiplied channel cannot exceed its alpha, so c is clamped to a before it
                // is straightened, and the row for a = 0 maps everything to 0. For example, a =
                // 128 and c = 64 straighten to about 128, decode to about 55, and premultiply back
                // to about 28.
                const uint32_t straight = a == 0 ? 0 : Unpremultiply(std::min(c, a), a);
                t.toLinear[a * 256 + c] = static_cast<uint8_t>(Div255(toLinear[straight] * a));
                t.toSRGB[a * 256 + c] = static_cast<uint8_t>(Div255(toSRGB[straight] * a));
            }
        }
        return t;
    }();
    return tables;
}

// The same decoding curve applied to one float in 0..1. It converts colours given in sRGB, such as
// flood, shadow and lighting colours, when a step works in linear light.
float SRGBToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Converts the colour of every pixel inside area with one of the tables above.
void MapColors(const FilterImage& src, FilterImage& dst, const uint8_t* table, const PixelRect& area)
{
    // Alpha passes through unchanged, and only the three colour channels go through the table row
    // chosen by the pixel's alpha. src and dst may be the same image, because each pixel is read
    // before it is written.
    for (int y = area.y; y < area.y + area.h; ++y) {
        throwIfCancelled();
        const uint32_t* s = &src.pixels[static_cast<size_t>(y) * src.width];
        uint32_t* d = &dst.pixels[static_cast<size_t>(y) * dst.width];
        for (int x = area.x; x < area.x + area.w; ++x) {
            const uint32_t p = s[x];
            const uint8_t* row = table + Alpha(p) * 256;
            d[x] = (p & 0xFF000000u) | static_cast<uint32_t>(row[Red(p)]) << 16 |
                   static_cast<uint32_t>(row[Green(p)]) << 8 | row[Blue(p)];
        }
    }
}

PixelRect ImageRect(const FilterImage& image)
{
    return PixelRect{0, 0, image.width, image.height};
}

// Returns a transparent image of the same size, tagged with the given colour space; the pixels of
// image are not copied.
FilterImage BlankLike(const FilterImage& image, bool linearRGB)
{
    FilterImage blank;
    blank.width = image.width;
    blank.height = image.height;
    blank.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    blank.linearRGB = linearRGB;
    return blank;
}

// --- Blur ------------------------------------------------------------------------------------------------

// A blur works on a copy of the part of its input it reads, held as 8-bit channels of 4-byte pixels.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The size of the three box blurs that stand in for a Gaussian of deviation s, as the standard gives it.
int BoxSize(float s)
{
    // For s = 2 this gives 2 * 3 * 2.5066 / 4 = 3.76, which rounds to d = 4. Results below 1
    // become 1, and results above ten million are capped.
    const double d = std::floor(s * 3.0 * std::sqrt(2.0 * 3.14159265358979323846) / 4.0 + 0.5);
    return d < 1.0 ? 1 : d > 1e7 ? 10000000 : static_cast<int>(d);
}

// Below this deviation the blur uses a true Gaussian kernel, which three boxes approximate poorly.
constexpr float kBoxBlurDeviation = 2.f;

int GaussianRadius(float s)
{
    // Three deviations on each side; for example, s = 1 gives radius 3, a kernel of 7 taps.
    return static_cast<int>(std::ceil(s * 3.f));
}

// The windows of the three box passes: for an odd size d three centred boxes; for an even one two boxes
// of d centred half a pixel left and right of the pixel, and one of d + 1 centred on it.
struct BoxPass {
    int left;
    int right;
};

std::array<BoxPass, 3> BoxPasses(int d)
{
    // An odd size such as d = 5 gives three windows of 5 pixels, each reaching two pixels to
    // either side.
    if (d % 2 == 1)
        return {{{d / 2, d / 2}, {d / 2, d / 2}, {d / 2, d / 2}}};
    // d = 4 gives the windows [x-2, x+1], [x-1, x+2] and [x-2, x+2]. The two even windows cancel
    // each other's half-pixel shift, and the last one is 5 pixels wide.
    return {{{d / 2, d / 2 - 1}, {d / 2 - 1, d / 2}, {d / 2, d / 2}}};
}

int BlurReach(float s)
{
    // Zero, negative and not-a-number deviations do not blur and reach nothing.
    if (!(s > 0.f))
        return 0;
    if (s < kBoxBlurDeviation)
        return GaussianRadius(s);
    const int d = BoxSize(s);
    // Each pass reaches at most d / 2 pixels on one side, so three times d / 2 + 1 is an upper
    // bound for all three passes. For s = 2, d = 4 and the bound is 9, while the passes' left
    // windows actually add up to 5. The cap at 2^28 keeps later rectangle arithmetic inside int.
    const int64_t reach = 3 * static_cast<int64_t>(d / 2 + 1);
    return reach > (1 << 28) ? (1 << 28) : static_cast<int>(reach);
}

// Rows are blurred as columns of the transposed plane, where the work runs along whole rows of memory.
void Transpose(const Plane& in, Plane& out)
{
    out.width = in.height;
    out.height = in.width;
    out.pixels.resize(in.pixels.size());
    // Copies in 32 by 32 tiles, so both the rows being read and the columns being written stay in
    // cache.
    constexpr int kBlock = 32;
    for (int y0 = 0; y0 < in.height; y0 += kBlock) {
        throwIfCancelled();
        const int y1 = std::min(in.height, y0 + kBlock);
        for (int x0 = 0; x0 < in.width; x0 += kBlock) {
            const int x1 = std::min(in.width, x0 + kBlock);
            for (int y = y0; y < y1; ++y) {
                const uint32_t* row = &in.pixels[static_cast<size_t>(y) * in.width];
                for (int x = x0; x < x1; ++x)
                    out.pixels[static_cast<size_t>(x) * out.width + y] = row[x];
            }
        }
    }
}

// A box pass whose window sums fit 16 bits: 8 channels to a register. Each channel becomes
// ((sum + size / 2) * m) >> 16 with m the window's reciprocal in 1/65536, which both paths compute alike.
void BoxColumns16(const Plane& in, Plane& out, const BoxPass& pass)
{
    const int h = in.height;
    const size_t rowBytes = static_cast<size_t>(in.width) * 4;
    // The window width. With at most 256 pixels of at most 255 each, the running sum peaks at
    // 65,280, and adding half the width still fits in uint16.
    const uint32_t size = static_cast<uint32_t>(pass.left) + pass.right + 1;
    const uint32_t half = size / 2;
    // m is 65536 / size, rounded. For size 5, m = 13107, and a full window of 255s (sum 1275, plus
    // half 2, giving 1277) yields 1277 * 13107 >> 16 = 255.
    const uint32_t m = (65536 + size / 2) / size;
    // One running sum per byte of a row, with 16 entries of slack past the end.
    std::vector<uint16_t> sums(rowBytes + 16, 0);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(in.pixels.data());
    uint8_t* outBase = reinterpret_cast<uint8_t*>(out.pixels.data());
    // The window for output row 0 spans [-left, right], so rows 0..right are summed in advance.
    // Rows above 0 are transparent and add nothing, and a window taller than the plane stops at
    // the plane's last row.
    const int first = std::min(pass.right, h - 1);
    for (int y = 0; y <= first; ++y) {
        const uint8_t* row = base + y * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i)
            sums[i] = static_cast<uint16_t>(sums[i] + row[i]);
    }

    for (int y = 0; y < h; ++y) {
        throwIfCancelled();
        uint8_t* o = outBase + y * rowBytes;
        // After row y is written, the window slides to y + 1: row y + right + 1 enters and row y -
        // left leaves, each only when it lies inside the plane.
        const int add = y + pass.right + 1;
        const int sub = y - pass.left;
        const uint8_t* addRow = add < h ? base + add * rowBytes : nullptr;
        const uint8_t* subRow = sub >= 0 ? base + sub * rowBytes : nullptr;
        size_t i = 0;
#ifdef __SSE2__
        const __m128i vhalf = _mm_set1_epi16(static_cast<int16_t>(half));
        const __m128i vm = _mm_set1_epi16(static_cast<int16_t>(m));
        const __m128i zero = _mm_setzero_si128();
        // Each iteration handles sixteen bytes, which is four pixels. The sums are loaded as two
        // registers of eight 16-bit lanes, and the high-half multiply equals the scalar (sum +
        // half) * m >> 16. The unsigned pack saturates at 255, just as the scalar path clamps.
        for (; i + 16 <= rowBytes; i += 16) {
            __m128i* sp = reinterpret_cast<__m128i*>(&sums[i]);
            __m128i s0 = _mm_loadu_si128(sp + 0);
            __m128i s1 = _mm_loadu_si128(sp + 1);
            const __m128i q0 = _mm_mulhi_epu16(_mm_add_epi16(s0, vhalf), vm);
            const __m128i q1 = _mm_mulhi_epu16(_mm_add_epi16(s1, vhalf), vm);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(q0, q1));
            if (addRow) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(addRow + i));
                s0 = _mm_add_epi16(s0, _mm_unpacklo_epi8(v, zero));
                s1 = _mm_add_epi16(s1, _mm_unpackhi_epi8(v, zero));
            }
            if (subRow) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(subRow + i));
                s0 = _mm_sub_epi16(s0, _mm_unpacklo_epi8(v, zero));
                s1 = _mm_sub_epi16(s1, _mm_unpackhi_epi8(v, zero));
            }
            _mm_storeu_si128(sp + 0, s0);
            _mm_storeu_si128(sp + 1, s1);
        }
#endif
        // Handles the remaining bytes, or every byte when SSE2 is not available, with the same
        // arithmetic.
        for (; i < rowBytes; ++i) {
            const uint32_t q = ((static_cast<uint32_t>(sums[i]) + half) * m) >> 16;
            o[i] = static_cast<uint8_t>(q < 255 ? q : 255);
            if (addRow)
                sums[i] = static_cast<uint16_t>(sums[i] + addRow[i]);
            if (subRow)
                sums[i] = static_cast<uint16_t>(sums[i] - subRow[i]);
        }
    }
}

// One box pass down every column of the plane, row by row: each channel becomes the sum of its window
// times the window's reciprocal, plus a half, truncated. Rows beyond the plane count as transparent. The
// SIMD path computes the very same floats.
void BoxColumns(const Plane& in, Plane& out, const BoxPass& pass)
{
    // Windows of up to 256 pixels take the 16-bit path; wider windows keep 32-bit sums and
    // multiply by a float reciprocal.
    if (static_cast<int64_t>(pass.left) + pass.right + 1 <= 256) {
        BoxColumns16(in, out, pass);
        return;
    }

    const int h = in.height;
    const size_t rowBytes = static_cast<size_t>(in.width) * 4;
    // Each output byte is sum * scale + 0.5, truncated, so a full window of 255s still gives 255.
    const float scale = 1.f / (static_cast<float>(pass.left) + pass.right + 1.f);
    std::vector<int32_t> sums(rowBytes + 16, 0);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(in.pixels.data());
    uint8_t* outBase = reinterpret_cast<uint8_t*>(out.pixels.data());
    // As in the 16-bit pass, rows 0..right are summed in advance. The 64-bit arithmetic below
    // keeps y + right + 1 and y - left from wrapping when a window is very wide.
    const int first = static_cast<int>(std::min<int64_t>(pass.right, h - 1));
    for (int y = 0; y <= first; ++y) {
        const uint8_t* row = base + y * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i)
            sums[i] += row[i];
    }

    for (int y = 0; y < h; ++y) {
        throwIfCancelled();
        uint8_t* o = outBase + y * rowBytes;
        const int64_t add = static_cast<int64_t>(y) + pass.right + 1;
        const int64_t sub = static_cast<int64_t>(y) - pass.left;
        const uint8_t* addRow = add < h ? base + add * rowBytes : nullptr;
        const uint8_t* subRow = sub >= 0 ? base + sub * rowBytes : nullptr;
        size_t i = 0;
#ifdef __SSE2__
        const __m128 vscale = _mm_set1_ps(scale);
        const __m128 half = _mm_set1_ps(0.5f);
        const __m128i zero = _mm_setzero_si128();
        // Each iteration handles four pixels as four registers of four 32-bit sums. The conversion
        // to float, the multiply, the added 0.5 and the truncation match the scalar line lane for
        // lane, and the two packs saturate the results into bytes.
        for (; i + 16 <= rowBytes; i += 16) {
            __m128i* sp = reinterpret_cast<__m128i*>(&sums[i]);
            __m128i s0 = _mm_loadu_si128(sp + 0);
            __m128i s1 = _mm_loadu_si128(sp + 1);
            __m128i s2 = _mm_loadu_si128(sp + 2);
            __m128i s3 = _mm_loadu_si128(sp + 3);
            auto quantize = [&](__m128i v) {
                return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(v), vscale), half));
            };
            const __m128i lo = _mm_packs_epi32(quantize(s0), quantize(s1));
            const __m128i hi = _mm_packs_epi32(quantize(s2), quantize(s3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(lo, hi));
            if (addRow) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(addRow + i));
                const __m128i v0 = _mm_unpacklo_epi8(v, zero);
                const __m128i v1 = _mm_unpackhi_epi8(v, zero);
                s0 = _mm_add_epi32(s0, _mm_unpacklo_epi16(v0, zero));
                s1 = _mm_add_epi32(s1, _mm_unpackhi_epi16(v0, zero));
                s2 = _mm_add_epi32(s2, _mm_unpacklo_epi16(v1, zero));
                s3 = _mm_add_epi32(s3, _mm_unpackhi_epi16(v1, zero));
            }
            if (subRow) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(subRow + i));
                const __m128i v0 = _mm_unpacklo_epi8(v, zero);
                const __m128i v1 = _mm_unpackhi_epi8(v, zero);
                s0 = _mm_sub_epi32(s0, _mm_unpacklo_epi16(v0, zero));
                s1 = _mm_sub_epi32(s1, _mm_unpackhi_epi16(v0, zero));
                s2 = _mm_sub_epi32(s2, _mm_unpacklo_epi16(v1, zero));
                s3 = _mm_sub_epi32(s3, _mm_unpackhi_epi16(v1, zero));
            }
            _mm_storeu_si128(sp + 0, s0);
            _mm_storeu_si128(sp + 1, s1);
            _mm_storeu_si128(sp + 2, s2);
            _mm_storeu_si128(sp + 3, s3);
        }
#endif
        for (; i < rowBytes; ++i) {
            o[i] = static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(sums[i]) * scale + 0.5f));
            if (addRow)
                sums[i] += addRow[i];
            if (subRow)
                sums[i] -= subRow[i];
        }
    }
}

// Kernel weights of a Gaussian of deviation s over [-radius, radius], in 1/16384 summing to 16384.
std::vector<int16_t> GaussianKernel(float s, int radius)
{
    // Unnormalised Gaussian samples at integer offsets from -radius to radius. Dividing by their
    // total below makes them sum to one before they are scaled.
    std::vector<double> weights(2 * radius + 1);
    double total = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        weights[i + radius] = std::exp(-(i * i) / (2.0 * s * s));
        total += weights[i + radius];
    }

    std::vector<int16_t> kernel(weights.size());
    int sum = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        // Each weight is expressed in units of 1/16384 and rounded, so the rounded weights can
        // miss 16384 by a little.
        kernel[i] = static_cast<int16_t>(std::floor(weights[i] / total * 16384.0 + 0.5));
        sum += kernel[i];
    }

    // The rounding error goes to the centre tap. The weights then sum to exactly 16384, so a flat
    // opaque area comes out unchanged after the final shift by 14.
    kernel[radius] = static_cast<int16_t>(kernel[radius] + 16384 - sum);
    return kernel;
}

// The kernel down every column: weighted sums in integers, rounded. Rows beyond the plane are transparent.
void KernelColumns(const Plane& in, Plane& out, const std::vector<int16_t>& kernel)
{
    const int h = in.height;
    // The kernel has 2 * radius + 1 taps, so half its size, rounded down, is the radius.
    const int radius = static_cast<int>(kernel.size() / 2);
    const size_t rowBytes = static_cast<size_t>(in.width) * 4;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(in.pixels.data());
    uint8_t* outBase = reinterpret_cast<uint8_t*>(out.pixels.data());
    std::vector<int32_t> sums(rowBytes);
    std::vector<const uint8_t*> rows;
    std::vector<int16_t> weights;
    for (int y = 0; y < h; ++y) {
        throwIfCancelled();
        rows.clear();
        weights.clear();
        // Only rows inside the plane are gathered, each with its matching weight. Near the top and
        // bottom, the rows outside the plane contribute nothing, so the result fades toward
        // transparent there.
        for (int j = std::max(0, y - radius); j <= std::min(h - 1, y + radius); ++j) {
            rows.push_back(base + j * rowBytes);
            weights.push_back(kernel[j - y + radius]);
        }
        uint8_t* o = outBase + y * rowBytes;
        size_t i = 0;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        // 8192 is half of 16384, so the final shift right by 14 rounds to the nearest value.
        const __m128i round = _mm_set1_epi32(8192);
        for (; i + 16 <= rowBytes; i += 16) {
            __m128i a0 = round, a1 = round, a2 = round, a3 = round;
            size_t j = 0;
            // Two rows at a time: their bytes interleaved as 16-bit pairs, each pair times its two weights.
            for (; j < rows.size(); j += 2) {
                const bool pair = j + 1 < rows.size();
                const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + i));
                const __m128i r1 = pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j + 1] + i)) : zero;
                // Each 32-bit lane of k holds weight j in its low half and weight j + 1 in its
                // high half, matching the byte pairs that _mm_madd_epi16 multiplies and adds. An
                // odd last row is paired with zeros and a zero weight. Weights never exceed 16384,
                // so they stay positive as signed 16-bit values.
                const __m128i k = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(weights[j])) |
                                                 static_cast<int32_t>(pair ? weights[j + 1] : 0) << 16);
                const __m128i lo = _mm_unpacklo_epi8(r0, r1);
                const __m128i hi = _mm_unpackhi_epi8(r0, r1);
                a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), k));
                a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), k));
                a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), k));
                a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), k));
            }
            a0 = _mm_srai_epi32(a0, 14);
            a1 = _mm_srai_epi32(a1, 14);
            a2 = _mm_srai_epi32(a2, 14);
            a3 = _mm_srai_epi32(a3, 14);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i),
                             _mm_packus_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3)));
        }
#endif
        for (; i < rowBytes; ++i) {
            int32_t sum = 8192;
            for (size_t j = 0; j < rows.size(); ++j)
                sum += rows[j][i] * weights[j];
            // Clamped to a byte, as the saturating packs do in the SIMD path.
            o[i] = static_cast<uint8_t>(std::clamp(sum >> 14, 0, 255));
        }
    }
}

// Blurs the plane down its columns, into itself; scratch is a buffer of the same size.
void BlurColumns(Plane& plane, Plane& scratch, float s)
{
    scratch.width = plane.width;
    scratch.height = plane.height;
    scratch.pixels.resize(plane.pixels.size());
    // Deviations below 2 use the exact kernel; deviations of 2 and above use the three box passes.
    if (s < kBoxBlurDeviation) {
        KernelColumns(plane, scratch, GaussianKernel(s, GaussianRadius(s)));
    } else {
        const auto passes = BoxPasses(BoxSize(s));
        // The passes alternate from plane to scratch, back to plane, then to scratch again. The
        // result therefore ends in scratch, and the swap below brings it back into plane.
        BoxColumns(plane, scratch, passes[0]);
        BoxColumns(scratch, plane, passes[1]);
        BoxColumns(plane, scratch, passes[2]);
    }
    std::swap(plane, scratch);
}

void BlurRows(Plane& plane, Plane& scratch, float s)
{
    // The rows of plane become the columns of scratch, plane then serves as the blur's scratch
    // buffer, and the second transpose writes the blurred rows back into plane.
    Transpose(plane, scratch);
    BlurColumns(scratch, plane, s);
    Transpose(scratch, plane);
}

int WrapInto(int v, int origin, int size)
{
    // Maps v into [origin, origin + size). For example, v = -1 with origin 0 and size 10 gives 9:
    // C++ leaves the remainder of a negative value negative, so it is shifted up by size. size
    // must be positive.
    int m = (v - origin) % size;
    if (m < 0)
        m += size;
    return origin + m;
}

// --- Morphology --------------------------------------------------------------------------------------------

// Min or max of each channel over [x - left, x + right] along a line, beyond which pixels are transparent; the
// running method of van Herk, Gil and Werman keeps it linear whatever the window.
template <bool dilate>
void MorphologyLine(const uint32_t* in, uint32_t* out, int n, int left, int right, std::vector<uint32_t>& g,
                    std::vector<uint32_t>& h)
{
    // Takes the per-channel min or max of two packed pixels, treating all four bytes alike, alpha
    // included.
    auto pick = [](uint32_t a, uint32_t b) {
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t ca = (a >> shift) & 0xFF;
            const uint32_t cb = (b >> shift) & 0xFF;
            result |= (dilate ? std::max(ca, cb) : std::min(ca, cb)) << shift;
        }
        return result;
    };

    // Reaching farther than the line is long changes nothing more.
    left = std::min(left, n);
    right = std::min(right, n);
    // w is the width of the window after it is cut to the line's length.
    const int w = left + right + 1;
    // The line padded with transparent pixels; g and h hold the running extreme from the start and from
    // the end of each block of the window's size.
    const int padded = n + left + right;
    // The transparent padding affects the result. For erosion, a window reaching past either end
    // of the line yields 0 in every channel, so shapes shrink away from the image border; for
    // dilation the zeros change nothing.
    g.resize(padded);
    h.resize(padded);
    auto at = [&](int i) { return i < left || i >= left + n ? 0u : in[i - left]; };
    for (int i = 0; i < padded; ++i)
        g[i] = (i % w == 0) ? at(i) : pick(g[i - 1], at(i));
    for (int i = padded - 1; i >= 0; --i)
        h[i] = (i % w == w - 1 || i == padded - 1) ? at(i) : pick(h[i + 1], at(i));
    // Output x's window covers padded indices x to x + w - 1, which spans at most two blocks: h[x]
    // covers the part in the first block and g[x + w - 1] the part in the second. For example,
    // with w = 3 and x = 1, h[1] covers indices 1 and 2, and g[3] covers index 3.
    for (int x = 0; x < n; ++x)
        out[x] = pick(h[x], g[x + w - 1]);
}

// The window of a radius: 2 r pixels wide as the standard has it, one more to the left than to the right
// when that is even.
void MorphologyWindow(float radius, int* left, int* right)
{
    // Negative radii count as 0, and the width is capped at 2^28.
    const float width = std::min(2.f * std::max(radius, 0.f), float(1 << 28));
    // The width is rounded and is at least one pixel. Radius 1 gives w = 2, with left 1 and right
    // 0; radius 1.5 gives w = 3, one pixel to either side; radius 0 gives w = 1, the pixel alone.
    const int w = std::max(1, static_cast<int>(width + 0.5f));
    *left = w / 2;
    *right = w - 1 - w / 2;
}

} // namespace

PixelRect IntersectRects(const PixelRect& a, const PixelRect& b)
{
    const int l = std::max(a.x, b.x);
    const int t = std::max(a.y, b.y);
    // The right and bottom edges are computed in 64 bits, so x + w beyond the int range does not
    // wrap before the minimum is taken.
    const int r = std::min(static_cast<int64_t>(a.x) + a.w, static_cast<int64_t>(b.x) + b.w);
    const int bottom = std::min(static_cast<int64_t>(a.y) + a.h, static_cast<int64_t>(b.y) + b.h);
    // Disjoint or merely touching rectangles give the default, empty rectangle.
    if (r <= l || bottom <= t)
        return PixelRect{};
    return PixelRect{l, t, r - l, bottom - t};
}

PixelRect UniteRects(const PixelRect& a, const PixelRect& b)
{
    // An empty rectangle adds nothing, so the other one is returned as it is, including its
    // position.
    if (IsEmptyRect(a))
        return b;
    if (IsEmptyRect(b))
        return a;
    const int l = std::min(a.x, b.x);
    const int t = std::min(a.y, b.y);
    const int r = std::max(a.x + a.w, b.x + b.w);
    const int bottom = std::max(a.y + a.h, b.y + b.h);
    return PixelRect{l, t, r - l, bottom - t};
}

void ConvertColorSpace(FilterImage& image, bool linearRGB)
{
    // Does nothing when the image is already in the requested space. Otherwise every pixel is
    // mapped in place and the tag is updated.
    if (image.linearRGB == linearRGB)
        return;
    const auto& tables = ColorSpaceTables();
    MapColors(image, image, linearRGB ? tables.toLinear.data() : tables.toSRGB.data(), ImageRect(image));
    image.linearRGB = linearRGB;
}

void GaussianBlur(const FilterImage& src, FilterImage& dst, float stdDeviationX, float stdDeviationY, EdgeMode edgeMode,
                  const PixelRect& edges, const PixelRect& area, std::vector<uint32_t>* spare)
{
    // Only the part of area inside dst is written. The rest of dst keeps its pixels, except in the
    // in-place case below, where it becomes transparent.
    const PixelRect out = IntersectRects(area, ImageRect(dst));
    if (IsEmptyRect(out))
        return;
    // A negative deviation acts as zero along its axis.
    const float sx = stdDeviationX > 0.f ? stdDeviationX : 0.f;
    const float sy = stdDeviationY > 0.f ? stdDeviationY : 0.f;
    int reachX = BlurReach(sx);
    int reachY = BlurReach(sy);
    // The input counts only inside edges; beyond them it is transparent, or repeats its edges.
    const PixelRect inputEdges = IntersectRects(edges, ImageRect(src));
    // work is out grown by the reach on every side, covering the pixels whose values the blur can
    // carry into out.
    PixelRect work{out.x - reachX, out.y - reachY, out.w + 2 * reachX, out.h + 2 * reachY};
    if (edgeMode == EdgeMode::None || IsEmptyRect(inputEdges)) {
        // Nothing spreads in from where the input is transparent.
        work = IntersectRects(work, inputEdges);
    } else {
        // Repeated edges are taken as far as the blur reaches, but no farther than twice the image.
        const int capX = std::min(reachX, 2 * src.width);
        const int capY = std::min(reachY, 2 * src.height);
        work = IntersectRects(work, PixelRect{-capX, -capY, src.width + 2 * capX, src.height + 2 * capY});
    }

    if (IsEmptyRect(work))
        return;
    // When the blur covers all of dst, dst's own memory holds the work.
    const bool inPlace = work.x == 0 && work.y == 0 && work.w == dst.width && work.h == dst.height;
    Plane plane;
    plane.width = work.w;
    plane.height = work.h;
    // dst's buffer becomes the plane, and dst.pixels stays empty until the result is handed back
    // to it below.
    if (inPlace)
        plane.pixels.swap(dst.pixels);
    plane.pixels.resize(static_cast<size_t>(work.w) * work.h);
    for (int y = 0; y < work.h; ++y) {
        throwIfCancelled();
        uint32_t* row = &plane.pixels[static_cast<size_t>(y) * work.w];
        if (edgeMode == EdgeMode::None || IsEmptyRect(inputEdges)) {
            // Inside the input's edges, where the work lies in that case.
            const uint32_t* s = &src.pixels[static_cast<size_t>(work.y + y) * src.width + work.x];
            std::copy(s, s + work.w, row);
            continue;
        }
        // Each padded row starts transparent, and only positions that map inside the input's edges
        // are filled.
        std::fill(row, row + work.w, 0u);
        int sy0 = work.y + y;
        // Duplicate clamps a coordinate to the nearest edge row or column. Wrap folds it around
        // periodically, so one pixel before edges.x reads edges.x + edges.w - 1.
        if (edgeMode == EdgeMode::Duplicate && !IsEmptyRect(inputEdges))
            sy0 = std::clamp(sy0, inputEdges.y, inputEdges.y + inputEdges.h - 1);
        else if (edgeMode == EdgeMode::Wrap && !IsEmptyRect(inputEdges))
            sy0 = WrapInto(sy0, inputEdges.y, inputEdges.h);
        // A row that still lies outside the edges, as with an edge mode other than these two,
        // stays transparent.
        if (sy0 < inputEdges.y || sy0 >= inputEdges.y + inputEdges.h)
            continue;
        const uint32_t* s = &src.pixels[static_cast<size_t>(sy0) * src.width];
        for (int x = 0; x < work.w; ++x) {
            int sx0 = work.x + x;
            if (edgeMode == EdgeMode::Duplicate && !IsEmptyRect(inputEdges))
                sx0 = std::clamp(sx0, inputEdges.x, inputEdges.x + inputEdges.w - 1);
            else if (edgeMode == EdgeMode::Wrap && !IsEmptyRect(inputEdges))
                sx0 = WrapInto(sx0, inputEdges.x, inputEdges.w);
            if (sx0 >= inputEdges.x && sx0 < inputEdges.x + inputEdges.w)
                row[x] = s[sx0];
        }
    }

    // Memory the caller no longer needs saves a fresh allocation, and the page faults of touching it.
    Plane scratch;
    // The borrowed buffer must be exactly the plane's size. BlurColumns resizes scratch in any
    // case, so doing without it costs only an allocation.
    if (spare && spare != &plane.pixels && spare->size() == plane.pixels.size())
        scratch.pixels.swap(*spare);
    // Rows are blurred first, then columns, and an axis with zero deviation is skipped.
    if (sx > 0.f)
        BlurRows(plane, scratch, sx);
    if (sy > 0.f)
        BlurColumns(plane, scratch, sy);
    // When the blur covered all of dst and the result is wanted everywhere, the plane simply
    // becomes dst's buffer again.
    if (inPlace && out.x == 0 && out.y == 0 && out.w == dst.width && out.h == dst.height) {
        dst.pixels.swap(plane.pixels);
        return;
    }
    // Otherwise dst, emptied by the earlier swap, takes back a buffer of its own size (after any
    // pass, scratch has the plane's size) and is cleared, so pixels outside out end up
    // transparent.
    if (inPlace)
        dst.pixels.swap(scratch.pixels.size() == plane.pixels.size() ? scratch.pixels : plane.pixels);
    if (inPlace)
        std::fill(dst.pixels.begin(), dst.pixels.end(), 0u);
    // Each row of out is read from the plane at its position relative to work's corner.
    for (int y = out.y; y < out.y + out.h; ++y) {
        throwIfCancelled();
        const uint32_t* row = &plane.pixels[static_cast<size_t>(y - work.y) * work.w + (out.x - work.x)];
        std::copy(row, row + out.w, &dst.pixels[static_cast<size_t>(y) * dst.width + out.x]);
    }
}

void OffsetImage(const FilterImage& src, FilterImage& dst, int dx, int dy, const PixelRect& area)
{
    // What lies inside area moves with the offset, and its result is not cut back to area: a flood in a
    // small subregion, offset, keeps its size.
    const PixelRect read = IntersectRects(area, ImageRect(src));
    // read is moved by the offset: row y of dst reads row y - dy of src, so with dy = 5, row 10 of
    // dst comes from row 5 of src.
    const PixelRect shifted{read.x + dx, read.y + dy, read.w, read.h};
    const PixelRect out = IntersectRects(shifted, ImageRect(dst));
    for (int y = out.y; y < out.y + out.h; ++y) {
        throwIfCancelled();
        const uint32_t* s = &src.pixels[static_cast<size_t>(y - dy) * src.width + (out.x - dx)];
        std::copy(s, s + out.w, &dst.pixels[static_cast<size_t>(y) * dst.width + out.x]);
    }
}

void FloodImage(FilterImage& dst, const float color[4], const PixelRect& area)
{
    const PixelRect out = IntersectRects(area, ImageRect(dst));
    // The colour arrives straight, with components in 0..1, and is premultiplied here. At opacity
    // 0.5, red, green and blue are also halved, to about 128 for a full channel.
    const float a = Clamp01(color[3]);
    const uint32_t pixel = Pack(ClampByte(a * 255.f), ClampByte(Clamp01(color[0]) * a * 255.f),
                                ClampByte(Clamp01(color[1]) * a * 255.f), ClampByte(Clamp01(color[2]) * a * 255.f));
    for (int y = out.y; y < out.y + out.h; ++y) {
        throwIfCancelled();
        uint32_t* d = &dst.pixels[static_cast<size_t>(y) * dst.width + out.x];
        std::fill(d, d + out.w, pixel);
    }
}

void CompositeImages(const FilterImage& in, const FilterImage& in2, FilterImage& dst, CompositeOperator op,
                     const float k[4], const PixelRect& area)
{
    const PixelRect out = IntersectRects(area, ImageRect(dst));
    // Arithmetic works on bytes. With i1 and i2 in 0..255, the formula k1 i1 i2 + k2 i1 + k3 i2 +
    // k4 in 0..1 units becomes k1 i1 i2 / 255 + k2 i1 + k3 i2 + 255 k4, so k1 and k4 are rescaled
    // once here.
    const float k1 = k[0] / 255.f;
    const float k4 = k[3] * 255.f;
    for (int y = out.y; y < out.y + out.h; ++y) {
        throwIfCancelled();
        const size_t row = static_cast<size_t>(y) * dst.width;
        for (int x = out.x; x < out.x + out.w; ++x) {
            // in, in2 and dst are all read at the same offset, so all three must share dst's width
            // and height.
            const uint32_t s = in.pixels[row + x];
            const uint32_t d = in2.pixels[row + x];
            const uint32_t sa = Alpha(s);
            const uint32_t da = Alpha(d);
            uint32_t result = 0;
            auto mix = [&](uint32_t fs, uint32_t fd) {
                // s * fs + d * fd per channel, factors in 0..255.
                uint32_t r = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const uint32_t v = Div255(((s >> shift) & 0xFF) * fs) + Div255(((d >> shift) & 0xFF) * fd);
                    r |= std::min<uint32_t>(v, 255) << shift;
                }
                return r;
            };
            // Porter-Duff operators in premultiplied form, for source s and destination d: Over is
            // s + d (1 - sa), In is s da, Out is s (1 - da), Atop is s da + d (1 - sa), Xor is s
            // (1 - da) + d (1 - sa), and Lighter is the sum clamped at 255.
            switch (op) {
            case CompositeOperator::Over:
                result = mix(255, 255 - sa);
                break;
            case CompositeOperator::In:
                result = mix(da, 0);
                break;
            case CompositeOperator::Out:
                result = mix(255 - da, 0);
                break;
            case CompositeOperator::Atop:
                result = mix(da, 255 - sa);
                break;
            case CompositeOperator::Xor:
                result = mix(255 - da, 255 - sa);
                break;
            case CompositeOperator::Lighter:
                result = mix(255, 255);
                break;
            case CompositeOperator::Arithmetic: {
                uint32_t channels[4];
                // c = 0 is the blue byte and c = 3 the alpha byte, so channels[2] is red.
                for (int c = 0; c < 4; ++c) {
                    const float i1 = static_cast<float>((s >> (8 * c)) & 0xFF);
                    const float i2 = static_cast<float>((d >> (8 * c)) & 0xFF);
                    channels[c] = ClampByte(k1 * i1 * i2 + k[1] * i1 + k[2] * i2 + k4);
                }
                const uint32_t a = channels[3];
                // Each colour channel is limited to the new alpha, so the result stays a valid
                // premultiplied pixel.
                result = Pack(a, std::min(channels[2], a), std::min(channels[1], a), std::min(channels[0], a));
                break;
            }
            }
            dst.pixels[row + x] = result;
        }
    }
}

void ColorMatrixImage(const FilterImage& src, FilterImage& dst, const float m[20], const PixelRect& area)
{
    const PixelRect out = IntersectRects(area, ImageRect(dst));
    // The 4 by 5 matrix acts on straight colour in 0..1: its rows give r, g, b and a in turn, and
    // the fifth column is an offset. Results are clamped, then premultiplied by the new alpha.
    auto apply = [m](float r, float g, float b, float a) {
        const float nr = Clamp01(m[0] * r + m[1] * g + m[2] * b + m[3] * a + m[4]);
        const float ng = Clamp01(m[5] * r + m[6] * g + m[7] * b + m[8] * a + m[9]);
        const float nb = Clamp01(m[10] * r + m[11] * g + m[12] * b + m[13] * a + m[14]);
        const float na = Clamp01(m[15] * r + m[16] * g + m[17] * b + m[18] * a + m[19]);
        return Pack(ClampByte(na * 255.f), ClampByte(nr * na * 255.f), ClampByte(ng * na * 255.f),
                    ClampByte(nb * na * 255.f));
    };
    // A fully transparent pixel has no colour to straighten, so every such pixel gets the matrix's
    // offsets alone, computed once here. An alpha offset of 1 makes these pixels opaque.
    const uint32_t transparent = apply(0.f, 0.f, 0.f, 0.f);
    for (int y = out.y; y < out.y + out.h; ++y) {
        throwIfCancelled();
        const size_t row = static_cast<size_t>(y) * dst.width;
        for (int x = out.x; x < out.x + out.w; ++x) {
            const uint32_t p = src.pixels[row + x];
            const uint32_t a = Alpha(p);
            if (a == 0) {
                dst.pixels[row + x] = transparent;
                continue;
            }
            // Straight colour is the channel divided by alpha. For example, a pixel with alpha 128
            // and red 64 gets red 64 / 128 = 0.5.
            const float scale = 1.f / a;
            dst.pixels[row + x] = apply(Red(p) * scale, Green(p) * scale, Blue(p) * scale, a / 255.f);
        }
    }
}

namespace {

// The function as a table over the 256 channel values.
std::array<uint8_t, 256> TransferTable(const TransferFunction& f)
{
    std::array<uint8_t, 256> table;
    const auto& v = f.tableValues;
    // Each entry is the function's value at c = i / 255, clamped to 0..1 and turned into a byte.
    for (int i = 0; i < 256; ++i) {
        const float c = i / 255.f;
        float result = c;
        switch (f.type) {
        case TransferType::Identity:
            break;
        case TransferType::Table:
            // A single value gives a constant function, and an empty list leaves the identity.
            if (v.size() == 1) {
                result = v[0];
            } else if (!v.empty()) {
                const size_t n = v.size() - 1;
                // With n intervals, c falls in interval k. For values {0, 1, 0} and c = 0.75: k =
                // 1, and the result is 1 + (0.75 - 0.5) * 2 * (0 - 1) = 0.5. Clamping k to n - 1
                // makes c = 1 use the end of the last interval.
                const size_t k = std::min(static_cast<size_t>(c * n), n - 1);
                result = v[k] + (c - static_cast<float>(k) / n) * n * (v[k + 1] - v[k]);
            }
            break;
        case TransferType::Discrete:
            if (!v.empty()) {
                const size_t n = v.size();
                // n steps of equal width. With values {0, 1}, c = 0.4 gives index 0 and c = 0.6
                // gives index 1; c = 1 is clamped to the last index.
                result = v[std::min(static_cast<size_t>(c * n), n - 1)];
            }
            break;
        case TransferType::Linear:
            result = f.slope * c + f.intercept;
            break;
        case TransferType::Gamma:
            result = f.amplitude * std::pow(c, f.exponent) + f.offset;
            break;
        }
        table[i] = static_cast<uint8_t>(ClampByte(Clamp01(result) * 255.f));
    }
    return table;
}

} // namespace

void TransferImage(const FilterImage& src, FilterImage& dst, const TransferFunction functions[4], const PixelRect& area)
{
    const PixelRect out = IntersectRects(area, ImageRect(dst));
    std::array<uint8_t, 256> tables[4];
    for (int c = 0; c < 4; ++c)
        tables[c] = TransferTable(functions[c]);
    for (int y = out.y; y < out.y + out.h; ++y) {
        throwIfCancelled();
        const size_t row = static_cast<size_t>(y) * dst.width;
        for (int x = out.x; x < out.x + out.w; ++x) {
            const uint32_t p = src.pixels[row + x];
            const uint32_t a = Alpha(p);
            // Colour is straightened before the look-up, and a transparent pixel takes each
            // table's value at 0.
            const uint32_t r = a ? Unpremultiply(Red(p), a) : 0;
            const uint32_t g = a ? Unpremultiply(Green(p), a) : 0;
            const uint32_t b = a ? Unpremultiply(Blue(p), a) : 0;
            // Alpha goes through its own table first, and the mapped colours are then
            // premultiplied by that new alpha.
            const uint32_t na = tables[3][a];
            dst.pixels[row + x] =
                Pack(na, Div255(tables[0][r] * na), Div255(tables[1][g] * na), Div255(tables[2][b] * na));
        }
    }
}

void MorphologyImage(const FilterImage& src, FilterImage& dst, MorphologyOperator op, float radiusX, float radiusY,
                     const PixelRect& area)
{
    const PixelRect out = IntersectRects(area, ImageRect(dst));
    if (IsEmptyRect(out))
        return;
    int left, right, up, down;
    MorphologyWindow(radiusX, &left, &right);
    MorphologyWindow(radiusY, &up, &down);
    // The rows and columns within the window of the area are read; beyond the image all is transparent.
    const int top = static_cast<int>(std::max<int64_t>(0, static_cast<int64_t>(out.y) - up));
    const int bottom = static_cast<int>(std::min<int64_t>(src.height, static_cast<int64_t>(out.y) + out.h + down));
    const int rows = bottom - top;
    std::vector<uint32_t> plane(static_cast<size_t>(rows) * out.w);
    std::vector<uint32_t> g, h, line(src.width), column(rows), columnOut(rows);
    const bool dilate = op == MorphologyOperator::Dilate;
    // First pass: each row of the band is processed at the image's full width, so horizontal
    // windows see the real pixels on both sides of out; only out's columns are kept.
    for (int y = 0; y < rows; ++y) {
        throwIfCancelled();
        const uint32_t* s = &src.pixels[static_cast<size_t>(top + y) * src.width];
        if (dilate)
            MorphologyLine<true>(s, line.data(), src.width, left, right, g, h);
        else
            MorphologyLine<false>(s, line.data(), src.width, left, right, g, h);
        std::copy(line.begin() + out.x, line.begin() + out.x + out.w, &plane[static_cast<size_t>(y) * out.w]);
    }

    // Second pass down each kept column of the band. Only the rows of out are written, taken from
    // columnOut[y - top].
    for (int x = 0; x < out.w; ++x) {
        for (int y = 0; y < rows; ++y)
            column[y] = plane[static_cast<size_t>(y) * out.w + x];
        if (dilate)
            MorphologyLine<true>(column.data(), columnOut.data(), rows, up, down, g, h);
        else
            MorphologyLine<false>(column.data(), columnOut.data(), rows, up, down, g, h);
        for (int y = out.y; y < out.y + out.h; ++y)
            dst.pixels[static_cast<size_t>(y) * dst.width + out.x + x] = columnOut[y - top];
    }
}

void TileImage(const FilterImage& src, FilterImage& dst, const PixelRect& tile, const PixelRect& area)
{
    const PixelRect out = IntersectRects(area, ImageRect(dst));
    // An empty tile leaves dst as it was.
    if (IsEmptyRect(tile))
        return;
    for (int y = out.y; y < out.y + out.h; ++y) {
        throwIfCancelled();
        // Each output pixel takes the tile pixel at the same phase. With tile x = 10 and w = 20, x
        // = 35 reads 10 + 25 % 20 = 15. Source positions outside src are skipped.
        const int sy = WrapInto(y, tile.y, tile.h);
        for (int x = out.x; x < out.x + out.w; ++x) {
            const int sx = WrapInto(x, tile.x, tile.w);
            if (sx >= 0 && sy >= 0 && sx < src.width && sy < src.height)
                dst.pixels[static_cast<size_t>(y) * dst.width + x] =
                    src.pixels[static_cast<size_t>(sy) * src.width + sx];
        }
    }
}

// --- Blending ----------------------------------------------------------------------------------------------

namespace {

struct RGB {
    float r, g, b;
};

float Lum(const RGB& c)
{
    // Luminosity as a weighted sum of the channels that favours green.
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

RGB ClipColor(RGB c)
{
    // Pulls an out-of-range colour back into 0..1 along the line toward its luminosity, so the
    // luminosity is kept. For example, (-0.1, 0.5, 0.5) has l = 0.32 and becomes (0, 0.457,
    // 0.457).
    const float l = Lum(c);
    const float n = std::min({c.r, c.g, c.b});
    const float x = std::max({c.r, c.g, c.b});
    if (n < 0.f) {
        const float d = l - n;
        c = {l + (c.r - l) * l / d, l + (c.g - l) * l / d, l + (c.b - l) * l / d};
    }
    if (x > 1.f) {
        const float d = x - l;
        c = {l + (c.r - l) * (1.f - l) / d, l + (c.g - l) * (1.f - l) / d, l + (c.b - l) * (1.f - l) / d};
    }
    return c;
}

RGB SetLum(const RGB& c, float l)
{
    // Shifts all three channels by the same amount to reach luminosity l, then clips the result.
    const float d = l - Lum(c);
    return ClipColor({c.r + d, c.g + d, c.b + d});
}

float Sat(const RGB& c)
{
    return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}

RGB SetSat(const RGB& c, float s)
{
    // Orders the channels by value through references. The largest becomes s, the smallest 0, and
    // the middle keeps its relative place; a grey colour, with all three channels equal, becomes
    // black.
    float v[3] = {c.r, c.g, c.b};
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return v[a] < v[b]; });
    float& mn = v[order[0]];
    float& mid = v[order[1]];
    float& mx = v[order[2]];
    if (mx > mn) {
        mid = (mid - mn) * s / (mx - mn);
        mx = s;
    } else {
        mid = 0.f;
        mx = 0.f;
    }
    mn = 0.f;
    return {v[0], v[1], v[2]};
}

float BlendChannel(MixBlendMode mode, float cb, float cs)
{
    // Separable modes on straight channels in 0..1, with cb the backdrop and cs the source. Modes
    // not listed here, Normal among them, return the source.
    switch (mode) {
    case MixBlendMode::Multiply:
        return cb * cs;
    case MixBlendMode::Screen:
        return cb + cs - cb * cs;
    case MixBlendMode::Overlay:
        // Overlay is hard light with the roles of backdrop and source swapped.
        return BlendChannel(MixBlendMode::HardLight, cs, cb);
    case MixBlendMode::Darken:
        return std::min(cb, cs);
    case MixBlendMode::Lighten:
        return std::max(cb, cs);
    case MixBlendMode::ColorDodge:
        // A black backdrop stays 0 and a white source gives 1; otherwise the result is cb / (1 -
        // cs), capped at 1.
        if (cb == 0.f)
            return 0.f;
        if (cs >= 1.f)
            return 1.f;
        return std::min(1.f, cb / (1.f - cs));
    case MixBlendMode::ColorBurn:
        // The mirror image of colour dodge: a white backdrop stays 1 and a black source gives 0.
        if (cb >= 1.f)
            return 1.f;
        if (cs <= 0.f)
            return 0.f;
        return 1.f - std::min(1.f, (1.f - cb) / cs);
    case MixBlendMode::HardLight:
        if (cs <= 0.5f)
            return cb * 2.f * cs;
        return BlendChannel(MixBlendMode::Screen, cb, 2.f * cs - 1.f);
    case MixBlendMode::SoftLight: {
        // Soft light darkens for sources up to 0.5 and lightens above that, using a cubic for
        // backdrops up to 0.25 and a square root above.
        if (cs <= 0.5f)
            return cb - (1.f - 2.f * cs) * cb * (1.f - cb);
        const float d = cb <= 0.25f ? ((16.f * cb - 12.f) * cb + 4.f) * cb : std::sqrt(cb);
        return cb + (2.f * cs - 1.f) * (d - cb);
    }
    case MixBlendMode::Difference:
        return std::fabs(cb - cs);
    case MixBlendMode::Exclusion:
        return cb + cs - 2.f * cb * cs;
    default:
        return cs;
    }
}

RGB BlendColor(MixBlendMode mode, const RGB& b, const RGB& s)
{
    // The non-separable modes mix hue, saturation and luminosity of whole colours; all other modes
    // fall back to blending channel by channel.
    switch (mode) {
    case MixBlendMode::Hue:
        return SetLum(SetSat(s, Sat(b)), Lum(b));
    case MixBlendMode::Saturation:
        return SetLum(SetSat(b, Sat(s)), Lum(b));
    case MixBlendMode::Color:
        return SetLum(s, Lum(b));
    case MixBlendMode::Luminosity:
        return SetLum(b, Lum(s));
    default:
        return {BlendChannel(mode, b.r, s.r), BlendChannel(mode, b.g, s.g), BlendChannel(mode, b.b, s.b)};
    }
}

// The separable modes whose premultiplied form needs no division, in integers: false for the others.
bool BlendPremultiplied(MixBlendMode mode, uint32_t s, uint32_t d, uint32_t* out)
{
    const int sa = static_cast<int>(Alpha(s));
    const int da = static_cast<int>(Alpha(d));
    // The result alpha is sa + da - sa da / 255, the same union of alphas as source-over. Every
    // colour channel is clamped into 0..a below.
    const int a = sa + da - static_cast<int>(Div255(static_cast<uint32_t>(sa * da)));
    uint32_t result = static_cast<uint32_t>(a) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const int sc = static_cast<int>((s >> shift) & 0xFF);
        const int dc = static_cast<int>((d >> shift) & 0xFF);
        int v;
        switch (mode) {
        case MixBlendMode::Multiply:
            // Each mode is written for premultiplied channels. Multiply is sc (1 - da) + dc (1 -
            // sa) + sc dc. Darken and Lighten use the identity cs + cb - cs ab - cb as + min(cs
            // ab, cb as) = cs + cb - max(cs ab, cb as), and the reverse for max.
            v = static_cast<int>(Div255(sc * (255 - da)) + Div255(dc * (255 - sa)) + Div255(sc * dc));
            break;
        case MixBlendMode::Screen:
            v = sc + dc - static_cast<int>(Div255(sc * dc));
            break;
        case MixBlendMode::Darken:
            v = sc + dc - static_cast<int>(Div255(std::max(sc * da, dc * sa)));
            break;
        case MixBlendMode::Lighten:
            v = sc + dc - static_cast<int>(Div255(std::min(sc * da, dc * sa)));
            break;
        case MixBlendMode::Difference:
            v = sc + dc - 2 * static_cast<int>(Div255(std::min(sc * da, dc * sa)));
            break;
        case MixBlendMode::Exclusion:
            v = sc + dc - 2 * static_cast<int>(Div255(sc * dc));
            break;
        // Modes whose premultiplied form needs a division return false and take the float path.
        default:
            return false;
        }
        result |= static_cast<uint32_t>(std::clamp(v, 0, a)) << shift;
    }
    *out = result;
    return true;
}

} // namespace

// Blends count source pixels onto the backdrop in place, both premultiplied; the source array is
// only read.
void BlendPixels(MixBlendMode mode, const uint32_t* source, uint32_t* backdrop, size_t count, float opacity)
{
    // Opacity in 0..1 becomes a byte factor that scales all four channels of the source; at 255
    // the source is used as it is.
    const uint32_t scale = ClampByte(Clamp01(opacity) * 255.f);
    for (size_t i = 0; i < count; ++i) {
        uint32_t s = source[i];
        if (scale != 255)
            s = Pack(Div255(Alpha(s) * scale), Div255(Red(s) * scale), Div255(Green(s) * scale),
                     Div255(Blue(s) * scale));
        const uint32_t sa = Alpha(s);
        // A transparent source leaves the backdrop pixel unchanged.
        if (sa == 0)
            continue;
        const uint32_t d = backdrop[i];
        const uint32_t da = Alpha(d);
        // Over a transparent backdrop every mode reduces to the source, and Normal is plain
        // source-over.
        if (da == 0 || mode == MixBlendMode::Normal) {
            backdrop[i] = Pack(sa + Div255(da * (255 - sa)), Red(s) + Div255(Red(d) * (255 - sa)),
                               Green(s) + Div255(Green(d) * (255 - sa)), Blue(s) + Div255(Blue(d) * (255 - sa)));
            continue;
        }
        // When the mode has an integer form, the result is written straight into the backdrop.
        if (BlendPremultiplied(mode, s, d, &backdrop[i]))
            continue;
        // Both alphas are non-zero here, so the colours can be straightened by division.
        const float as = sa / 255.f;
        const float ab = da / 255.f;
        const RGB cs{Red(s) / (255.f * as), Green(s) / (255.f * as), Blue(s) / (255.f * as)};
        const RGB cb{Red(d) / (255.f * ab), Green(d) / (255.f * ab), Blue(d) / (255.f * ab)};
        const RGB mixed = BlendColor(mode, cb, cs);
        // co = cs (1 - ab) + cb (1 - as) + as ab B(cb, cs), in premultiplied terms.
        auto channel = [&](float sp, float dp, float m) {
            return ClampByte((sp * (1.f - ab) + dp * (1.f - as)) + as * ab * Clamp01(m) * 255.f);
        };
        // The same union of alphas as before, and each colour channel is capped at it.
        const uint32_t a = ClampByte((as + ab - as * ab) * 255.f);
        backdrop[i] = Pack(a, std::min(a, channel(static_cast<float>(Red(s)), static_cast<float>(Red(d)), mixed.r)),
                           std::min(a, channel(static_cast<float>(Green(s)), static_cast<float>(Green(d)), mixed.g)),
                           std::min(a, channel(static_cast<float>(Blue(s)), static_cast<float>(Blue(d)), mixed.b)));
    }
}

// --- Running a filter --------------------------------------------------------------------------------------

void StepReach(const FilterStep& step, int* reachX, int* reachY)
{
    // Offsets are rounded up, so 2.1 pixels reach 3; magnitudes above 2^28 are capped.
    auto offset = [](float v) {
        const float a = std::fabs(v);
        return a > float(1 << 28) ? (1 << 28) : static_cast<int>(std::ceil(a));
    };
    // The reach is how far a step reads around each pixel it writes, along each axis; -1 means no
    // fixed distance bounds it.
    switch (step.kind) {
    case FilterStepKind::Blur:
        // With duplicated or wrapped edges, a blur can bring in pixels from far across its input.
        if (step.edgeMode != EdgeMode::None) {
            *reachX = *reachY = -1;
            return;
        }
        *reachX = BlurReach(step.stdDeviationX);
        *reachY = BlurReach(step.stdDeviationY);
        return;
    case FilterStepKind::Offset:
        *reachX = offset(step.dx);
        *reachY = offset(step.dy);
        return;
    case FilterStepKind::DropShadow:
        *reachX = BlurReach(step.stdDeviationX) + offset(step.dx);
        *reachY = BlurReach(step.stdDeviationY) + offset(step.dy);
        return;
    case FilterStepKind::Morphology: {
        int left, right, up, down;
        MorphologyWindow(step.radiusX, &left, &right);
        MorphologyWindow(step.radiusY, &up, &down);
        *reachX = std::max(left, right);
        *reachY = std::max(up, down);
        return;
    }
    // A tile repeats one rectangle over the whole output, so an output pixel can depend on a
    // source pixel at any distance.
    case FilterStepKind::Tile:
        *reachX = *reachY = -1;
        return;
    // Lighting reads one pixel around each output pixel.
    case FilterStepKind::DiffuseLighting:
    case FilterStepKind::SpecularLighting:
        *reachX = *reachY = 1;
        return;
    case FilterStepKind::ConvolveMatrix: {
        const auto& c = step.convolve;
        if (c.edgeMode != EdgeMode::None) {
            *reachX = *reachY = -1;
            return;
        }
        *reachX = std::clamp(std::max(c.targetX, c.orderX - 1 - c.targetX), 0, kMaxConvolveOrder);
        *reachY = std::clamp(std::max(c.targetY, c.orderY - 1 - c.targetY), 0, kMaxConvolveOrder);
        return;
    }
    case FilterStepKind::DisplacementMap:
        *reachX = offset(step.displacementScaleX / 2.f) + 1;
        *reachY = offset(step.displacementScaleY / 2.f) + 1;
        return;
    // Every other kind reads only the pixel it writes.
    default:
        *reachX = *reachY = 0;
        return;
    }
}

namespace {

int RoundOffset(float v)
{
    // Offsets are truncated toward zero, so 2.7 moves by 2 and -2.7 by -2. Magnitudes of 2^30 or
    // more, and values that are not numbers, are pinned at plus or minus 2^30.
    if (!(std::fabs(v) < float(1 << 30)))
        return v > 0.f ? (1 << 30) : -(1 << 30);
    return static_cast<int>(v);
}

int InputCount(const FilterStep& step)
{
    // Steps that generate their own picture read no input, the binary kinds read two, and Merge
    // reads every listed input.
    switch (step.kind) {
    case FilterStepKind::Flood:
    case FilterStepKind::Turbulence:
    case FilterStepKind::Image:
        return 0;
    case FilterStepKind::Composite:
    case FilterStepKind::Blend:
    case FilterStepKind::DisplacementMap:
        return 2;
    case FilterStepKind::Merge:
        return static_cast<int>(step.inputs.size());
    default:
        return 1;
    }
}

// An input that is missing, or names the step itself or a later one, reads the source graphic.
int InputOf(const FilterStep& step, int which, int index)
{
    if (which >= static_cast<int>(step.inputs.size()))
        return kSourceGraphic;
    const int input = step.inputs[which];
    // A step may read only earlier results, so the steps run in order and no cycle can form: step
    // 3 naming input 5, or itself, reads the source graphic instead. Non-negative values index
    // results, and values below kSourceAlpha are out of range.
    return input >= index || input < kSourceAlpha ? kSourceGraphic : input;
}

bool KindUsesColorSpace(FilterStepKind kind)
{
    // These three kinds only move or place pixels, so their result keeps the colour space of what
    // they read and no conversion is needed.
    return kind != FilterStepKind::Offset && kind != FilterStepKind::Tile && kind != FilterStepKind::Image;
}

void DropShadow(const FilterImage& src, FilterImage& dst, const FilterStep& step, bool linearRGB)
{
    // Only the subregion is written; the rest of dst stays as it was.
    const PixelRect area = IntersectRects(step.subregion, ImageRect(dst));
    if (IsEmptyRect(area))
        return;
    // An alpha-only copy of the input. Its colour channels are zero, which is a valid
    // premultiplied pixel for any alpha.
    FilterImage alpha = BlankLike(src, linearRGB);
    for (size_t i = 0; i < src.pixels.size(); ++i)
        alpha.pixels[i] = src.pixels[i] & 0xFF000000u;
    const int dx = RoundOffset(step.dx);
    const int dy = RoundOffset(step.dy);
    FilterImage blurred = BlankLike(src, linearRGB);
    // The shadow at x reads the blur at x - dx, so the blur is needed only over the area moved
    // back by the offset. The alpha copy's memory is lent to the blur, since nothing reads the
    // copy afterwards.
    const PixelRect shiftedArea{area.x - dx, area.y - dy, area.w, area.h};
    if (step.stdDeviationX > 0.f || step.stdDeviationY > 0.f)
        GaussianBlur(alpha, blurred, step.stdDeviationX, step.stdDeviationY, EdgeMode::None, ImageRect(src),
                     shiftedArea, &alpha.pixels);
    else
        blurred.pixels.swap(alpha.pixels);
    // The shadow colour is given straight in sRGB and is decoded when the step works in linear
    // light.
    float color[3] = {Clamp01(step.color[0]), Clamp01(step.color[1]), Clamp01(step.color[2])};
    if (linearRGB) {
        for (float& c : color)
            c = SRGBToLinear(c);
    }
    const float opacity = Clamp01(step.color[3]);
    const uint32_t fr = ClampByte(color[0] * 255.f);
    const uint32_t fg = ClampByte(color[1] * 255.f);
    const uint32_t fb = ClampByte(color[2] * 255.f);
    for (int y = area.y; y < area.y + area.h; ++y) {
        throwIfCancelled();
        const int sy = y - dy;
        for (int x = area.x; x < area.x + area.w; ++x) {
            const int sx = x - dx;
            uint32_t shadow = 0;
            if (sx >= 0 && sy >= 0 && sx < src.width && sy < src.height) {
                // The shadow's alpha is the blurred alpha times the shadow opacity, and its colour
                // is premultiplied by that alpha. Positions that read outside the input leave no
                // shadow.
                const uint32_t a = ClampByte(Alpha(blurred.pixels[static_cast<size_t>(sy) * src.width + sx]) * opacity);
                shadow = Pack(a, Div255(fr * a), Div255(fg * a), Div255(fb * a));
            }
            const uint32_t s = src.pixels[static_cast<size_t>(y) * src.width + x];
            // The input is then drawn over its shadow with source-over.
            const uint32_t inv = 255 - Alpha(s);
            dst.pixels[static_cast<size_t>(y) * dst.width + x] =
                Pack(Alpha(s) + Div255(Alpha(shadow) * inv), Red(s) + Div255(Red(shadow) * inv),
                     Green(s) + Div255(Green(shadow) * inv), Blue(s) + Div255(Blue(shadow) * inv));
        }
    }
}

} // namespace

// Runs the steps in order on a source the caller hands over. Each result stays alive only until
// the last step that reads it has run.
FilterImage RunFilterSteps(const std::vector<FilterStep>& steps, FilterImage source,
                           const std::vector<FilterImage>* images)
{
    // The source graphic enters in sRGB.
    source.linearRGB = false;
    const int count = static_cast<int>(steps.size());
    // With no steps, the result is a transparent image of the source's size.
    if (count == 0)
        return BlankLike(source, false);

    // lastUse[r] is the last step that reads result r, and sourceLastUse is the last step that
    // reads the source graphic or its alpha; -1 means the image is never read. These let results
    // and copies be dropped, or converted in place, as soon as nothing later needs them.
    std::vector<int> lastUse(count, -1);
    int sourceLastUse = -1;
    for (int i = 0; i < count; ++i) {
        for (int n = 0; n < InputCount(steps[i]); ++n) {
            const int r = InputOf(steps[i], n, i);
            if (r >= 0)
                lastUse[r] = i;
            else
                sourceLastUse = i;
        }
    }

    std::vector<FilterImage> results(count);
    // The source's alpha, made on first request and shared by every step that reads it.
    FilterImage alpha;
    bool haveAlpha = false;
    // Converted copies of inputs, kept while the step runs.
    FilterImage convertedA, convertedB;
    for (int i = 0; i < count; ++i) {
        throwIfCancelled();
        const FilterStep& step = steps[i];
        const bool space = KindUsesColorSpace(step.kind);
        // The pixels of the first input when nothing after this step reads them.
        std::vector<uint32_t>* spare = nullptr;
        // Returns input which, in the step's colour space when the step cares about colour space.
        // scratch holds a copy when one is needed, and spare is set to a buffer the blur may
        // consume.
        auto input = [&](size_t which, FilterImage& scratch) -> const FilterImage& {
            const int r = InputOf(step, static_cast<int>(which), i);
            const FilterImage* image = &source;
            if (r == kSourceAlpha) {
                if (!haveAlpha) {
                    alpha = BlankLike(source, false);
                    for (size_t p = 0; p < source.pixels.size(); ++p)
                        alpha.pixels[p] = source.pixels[p] & 0xFF000000u;
                    haveAlpha = true;
                }
                // Alpha alone is the same in either colour space.
                alpha.linearRGB = step.linearRGB;
                image = &alpha;
            } else if (r >= 0) {
                image = &results[r];
            }
            // lastRead means this step is the input's last reader, so the input may be consumed.
            // owned is the image that can be changed: the source graphic or an earlier result; the
            // source alpha is never owned.
            const bool lastRead = (r >= 0 && lastUse[r] == i) || (r == kSourceGraphic && sourceLastUse == i);
            FilterImage* owned = r >= 0 ? &results[r] : r == kSourceGraphic ? &source : nullptr;
            // No conversion is needed, so the image is used as it is, and its buffer is lent out
            // when this step is its last reader.
            if (!space || image->linearRGB == step.linearRGB) {
                if (which == 0 && lastRead && owned)
                    spare = &owned->pixels;
                return *image;
            }
            if (lastRead && owned) {
                // Nothing after this step reads it: converted where it is.
                ConvertColorSpace(*owned, step.linearRGB);
                if (which == 0)
                    spare = &owned->pixels;
                return *owned;
            }
            // The input is still read later, so it is converted in a copy, which the step may
            // consume.
            scratch = *image;
            ConvertColorSpace(scratch, step.linearRGB);
            if (which == 0)
                spare = &scratch.pixels;
            return scratch;
        };

        // Serves as the input of steps that read none; it is never written.
        static const FilterImage none;
        const FilterImage& in = InputCount(step) > 0 ? input(0, convertedA) : none;
        // A step that only moves pixels takes its input's colour space; every other step produces
        // the step's own.
        const bool resultSpace = space ? step.linearRGB : in.linearRGB;
        // Each step writes into a fresh transparent image the size of the source, so everything
        // outside its subregion is transparent.
        FilterImage out = BlankLike(source, resultSpace);
        const PixelRect& area = step.subregion;
        switch (step.kind) {
        case FilterStepKind::Blur:
            if (step.stdDeviationX > 0.f || step.stdDeviationY > 0.f) {
                GaussianBlur(in, out, step.stdDeviationX, step.stdDeviationY, step.edgeMode, ImageRect(in), area,
                             spare);
            } else {
                // A zero deviation on both axes copies the input within the subregion.
                OffsetImage(in, out, 0, 0, area);
            }
            break;
        case FilterStepKind::Offset:
            OffsetImage(in, out, RoundOffset(step.dx), RoundOffset(step.dy), area);
            break;
        case FilterStepKind::Flood: {
            // The flood colour is straight sRGB; in linear light its colour is decoded, but its
            // opacity is not.
            float color[4] = {step.color[0], step.color[1], step.color[2], step.color[3]};
            if (step.linearRGB) {
                for (int c = 0; c < 3; ++c)
                    color[c] = SRGBToLinear(Clamp01(color[c]));
            }
            FloodImage(out, color, area);
            break;
        }
        case FilterStepKind::Merge: {
            // The inputs are drawn over one another in order with source-over, the first at the
            // bottom, each clipped to the subregion.
            for (size_t n = 0; n < step.inputs.size(); ++n) {
                const FilterImage& layer = n == 0 ? in : input(n, convertedB);
                const PixelRect part = IntersectRects(area, ImageRect(out));
                for (int y = part.y; y < part.y + part.h; ++y) {
                    throwIfCancelled();
                    const size_t row = static_cast<size_t>(y) * out.width;
                    BlendPixels(MixBlendMode::Normal, &layer.pixels[row + part.x], &out.pixels[row + part.x], part.w,
                                1.f);
                }
            }
            break;
        }
        case FilterStepKind::Composite:
            CompositeImages(in, input(1, convertedB), out, step.compositeOperator, step.k, area);
            break;
        case FilterStepKind::ColorMatrix:
            ColorMatrixImage(in, out, step.matrix, area);
            break;
        case FilterStepKind::Blend: {
            // The second input is the backdrop and is copied in first; the first input is then
            // blended onto it with the step's mode.
            const FilterImage& backdrop = input(1, convertedB);
            const PixelRect part = IntersectRects(area, ImageRect(out));
            for (int y = part.y; y < part.y + part.h; ++y) {
                throwIfCancelled();
                const size_t row = static_cast<size_t>(y) * out.width;
                std::copy(&backdrop.pixels[row + part.x], &backdrop.pixels[row + part.x] + part.w,
                          &out.pixels[row + part.x]);
                BlendPixels(step.blendMode, &in.pixels[row + part.x], &out.pixels[row + part.x], part.w, 1.f);
            }
            break;
        }
        case FilterStepKind::ComponentTransfer:
            TransferImage(in, out, step.transfer, area);
            break;
        case FilterStepKind::DropShadow:
            DropShadow(in, out, step, step.linearRGB);
            break;
        case FilterStepKind::Morphology:
            MorphologyImage(in, out, step.morphologyOperator, step.radiusX, step.radiusY, area);
            break;
        case FilterStepKind::Tile:
            TileImage(in, out, step.tile, area);
            break;
        case FilterStepKind::Turbulence:
            TurbulenceImage(out, step.turbulence, area);
            break;
        case FilterStepKind::DiffuseLighting:
        case FilterStepKind::SpecularLighting: {
            // The colour is changed in a copy, so the step's own colour stays in sRGB for later
            // renderings.
            LightingParams lighting = step.lighting;
            for (float& c : lighting.color)
                c = step.linearRGB ? SRGBToLinear(Clamp01(c)) : Clamp01(c);
            LightingImage(in, out, lighting, step.kind == FilterStepKind::SpecularLighting, area);
            break;
        }
        case FilterStepKind::ConvolveMatrix:
            ConvolveImage(in, out, step.convolve, area);
            break;
        case FilterStepKind::DisplacementMap:
            DisplaceImage(in, input(1, convertedB), out, step.displacementScaleX, step.displacementScaleY,
                          step.xChannel, step.yChannel, area);
            break;
        case FilterStepKind::Image:
            // A picture is placed only when its index is valid and its size matches the output;
            // otherwise the step stays transparent.
            if (images && step.image >= 0 && step.image < static_cast<int>(images->size())) {
                const FilterImage& picture = (*images)[step.image];
                if (picture.width == out.width && picture.height == out.height)
                    OffsetImage(picture, out, 0, 0, area);
            }
            break;
        }

        results[i] = std::move(out);
        // Converted copies live only for the step that made them.
        convertedA = FilterImage();
        convertedB = FilterImage();
        // Results whose last reader was this step are released now.
        for (int j = 0; j < i; ++j) {
            if (lastUse[j] == i)
                results[j] = FilterImage();
        }
        // The source buffer and its alpha are released once their last reader has run. After the
        // final step the function returns, so nothing is left to save.
        if (sourceLastUse == i && i + 1 < count) {
            // Nothing later reads the source; its memory goes back now.
            source.pixels = std::vector<uint32_t>();
            alpha = FilterImage();
        }
    }

    // The last step's result is the filter's output, returned in sRGB whatever space it was made
    // in.
    FilterImage result = std::move(results[count - 1]);
    ConvertColorSpace(result, false);
    return result;
}

} // namespace lunasvg
