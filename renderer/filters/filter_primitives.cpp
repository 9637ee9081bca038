// The filter primitives that make or move pixels by position: turbulence, lighting, convolution and
// displacement, on premultiplied 0xAARRGGBB buffers.
#include "renderer/cancel.h"
#include "renderer/filters/filter_engine.h"
#include "renderer/filters/filter_pixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

namespace lunasvg {

namespace {

using namespace filter_pixels;

// The part of area that lies inside the image, so that every loop below indexes only existing
// pixels; an area partly off the image is cut to its overlap.
PixelRect ImageArea(const FilterImage& image, const PixelRect& area)
{
    return IntersectRects(area, PixelRect{0, 0, image.width, image.height});
}

// --- Turbulence: the standard's reference code, kept to its arithmetic ----------------------------------------

constexpr int kBSize = 0x100;
// Keeps the low eight bits of a lattice index, so that any int, negative ones included, lands in
// 0..255.
constexpr int kBM = 0xff;
// Added to both coordinates before they are truncated to ints, so that coordinates down to -4096
// truncate the same way as floor and give a fraction in [0, 1).
constexpr int kPerlinN = 0x1000;
constexpr long long kRandM = 2147483647; // 2^31 - 1
constexpr long long kRandA = 16807;      // 7^5; primitive root of m
constexpr long long kRandQ = 127773;     // m / a
constexpr long long kRandR = 2836;       // m % a

// latticeSelector holds a shuffled 0..255 followed by a copy of its first 258 entries, so a sum of
// two masked indices plus one (at most 510) stays in range. gradient holds one unit 2D vector per
// entry for each of four channels, copied likewise. At about 33 KB it is allocated on the heap,
// not the stack.
struct NoiseTables {
    int latticeSelector[kBSize + kBSize + 2];
    double gradient[4][kBSize + kBSize + 2][2];
};

// width and height are the tile's size in lattice cells; wrapX and wrapY are the lattice
// coordinate, with kPerlinN already added, at which Noise2 folds an index back by width or height
// so the noise repeats across the tile.
struct StitchInfo {
    int width;
    int height;
    int wrapX;
    int wrapY;
};

// Maps any seed into 1..m-1: a seed of zero or less becomes -(seed % (m - 1)) + 1, so 0 gives 1
// and -5 gives 6; seeds above m - 1 are clamped to it.
long long SetupSeed(long long seed)
{
    if (seed <= 0)
        seed = -(seed % (kRandM - 1)) + 1;
    if (seed > kRandM - 1)
        seed = kRandM - 1;
    return seed;
}

// One step of the multiplicative generator seed * a mod m, split with q and r so the product is
// never formed whole; a result of zero or less has m added. Starting from 1 it gives 16807.
long long Random(long long seed)
{
    long long result = kRandA * (seed % kRandQ) - kRandR * (seed / kRandQ);
    if (result <= 0)
        result += kRandM;
    return result;
}

// The order of draws is fixed: all 4 * 256 * 2 gradient components first, then 255 swaps. Any
// change to this order or count changes every noise pattern for a given seed.
void InitNoise(NoiseTables& t, long long seed)
{
    seed = SetupSeed(seed);
    int i = 0, j = 0, k = 0;
    for (k = 0; k < 4; k++) {
        for (i = 0; i < kBSize; i++) {
            t.latticeSelector[i] = i;
            for (j = 0; j < 2; j++)
                t.gradient[k][i][j] =
                    static_cast<double>(((seed = Random(seed)) % (kBSize + kBSize)) - kBSize) / kBSize;
            const double s =
                std::sqrt(t.gradient[k][i][0] * t.gradient[k][i][0] + t.gradient[k][i][1] * t.gradient[k][i][1]);
            t.gradient[k][i][0] /= s;
            t.gradient[k][i][1] /= s;
        }
    }
    // After the loops i equals kBSize, so this runs i from 255 down to 1, swapping each entry with
    // a randomly drawn one; j is reused as the swap partner.
    while (--i) {
        k = t.latticeSelector[i];
        t.latticeSelector[i] = t.latticeSelector[j = static_cast<int>((seed = Random(seed)) % kBSize)];
        t.latticeSelector[j] = k;
    }
    // The copy makes entries 256..513 repeat entries 0..257, so an index up to 513 reads the same
    // data as the index masked to 0..255.
    for (i = 0; i < kBSize + 2; i++) {
        t.latticeSelector[kBSize + i] = t.latticeSelector[i];
        for (k = 0; k < 4; k++)
            for (j = 0; j < 2; j++)
                t.gradient[k][kBSize + i][j] = t.gradient[k][i][j];
    }
}

// 3t² - 2t³: 0 at t = 0 and 1 at t = 1, with zero slope at both ends; t = 0.5 gives 0.5.
inline double SCurve(double t)
{
    return t * t * (3. - 2. * t);
}

inline double Lerp(double t, double a, double b)
{
    return a + t * (b - a);
}

// Coordinates far beyond what an int holds keep their lattice cell and fraction (the cell counts modulo 256).
inline double Bounded(double t)
{
    constexpr double kLimit = 1073741824.0; // 2^30, a multiple of the lattice's 256
    if (std::fabs(t) < kLimit)
        return t;
    // Infinities and NaN give 0, so the int truncation in Noise2 always has a finite value to work
    // on.
    return std::isfinite(t) ? std::fmod(t, kLimit) : 0.0;
}

// The reference's noise2 for the four channels at once: the lattice cell and its weights are the same for
// each, only the gradients differ, and each channel's arithmetic is the reference's own.
void Noise2(const NoiseTables& tables, const double vec[2], const StitchInfo* stitch, double out[4])
{
    // For vec[0] = 2.75, t is 4098.75, bx0 is 4098, rx0 is 0.75 and rx1 is -0.25: the offsets from
    // the cell's left and right corners.
    double t = Bounded(vec[0] + kPerlinN);
    int bx0 = static_cast<int>(t);
    int bx1 = bx0 + 1;
    const double rx0 = t - static_cast<int>(t);
    const double rx1 = rx0 - 1.0f;
    t = Bounded(vec[1] + kPerlinN);
    int by0 = static_cast<int>(t);
    int by1 = by0 + 1;
    const double ry0 = t - static_cast<int>(t);
    const double ry1 = ry0 - 1.0f;
    // With stitching, a lattice index at or past the wrap line moves back by the tile's width or
    // height in cells, so the cell after the tile's last one reads the same gradients as its
    // first.
    if (stitch != nullptr) {
        if (bx0 >= stitch->wrapX)
            bx0 -= stitch->width;
        if (bx1 >= stitch->wrapX)
            bx1 -= stitch->width;
        if (by0 >= stitch->wrapY)
            by0 -= stitch->height;
        if (by1 >= stitch->wrapY)
            by1 -= stitch->height;
    }
    // Masking comes after stitching, so that folded indices, including negative ones, also end in
    // 0..255.
    bx0 &= kBM;
    bx1 &= kBM;
    by0 &= kBM;
    by1 &= kBM;
    // The corners' gradient indices: the selector of x, offset by y, selected again; the four
    // corners share i or j so that adjacent cells agree on the gradients of their shared corners.
    const int i = tables.latticeSelector[bx0];
    const int j = tables.latticeSelector[bx1];
    const int b00 = tables.latticeSelector[i + by0];
    const int b10 = tables.latticeSelector[j + by0];
    const int b01 = tables.latticeSelector[i + by1];
    const int b11 = tables.latticeSelector[j + by1];
    const double sx = SCurve(rx0);
    const double sy = SCurve(ry0);
    // Each corner contributes the dot product of its gradient with the point's offset from that
    // corner; these are blended along x with sx and then along y with sy.
    for (int channel = 0; channel < 4; ++channel) {
        const double* q = tables.gradient[channel][b00];
        double u = rx0 * q[0] + ry0 * q[1];
        q = tables.gradient[channel][b10];
        double v = rx1 * q[0] + ry0 * q[1];
        const double a = Lerp(sx, u, v);
        q = tables.gradient[channel][b01];
        u = rx0 * q[0] + ry1 * q[1];
        q = tables.gradient[channel][b11];
        v = rx1 * q[0] + ry1 * q[1];
        const double b = Lerp(sx, u, v);
        out[channel] = Lerp(sy, a, b);
    }
}

// A frequency adjusted so that a whole number of lattice cells fits the tile.
double StitchFrequency(double frequency, double tileSize)
{
    if (frequency == 0.0)
        return frequency;
    // tileSize * frequency is rounded down and up to whole cells; the ratio closer to 1 wins. For
    // a tile of 100 and a frequency of 0.047, lo is 0.04 (ratio 1.175) and hi is 0.05 (ratio
    // 1.064), so 0.05 is chosen, five cells. When fewer than one cell fits, lo is 0, its ratio is
    // infinite and hi wins.
    const double lo = std::floor(tileSize * frequency) / tileSize;
    const double hi = std::ceil(tileSize * frequency) / tileSize;
    return frequency / lo < hi / frequency ? lo : hi;
}

// The stitching's lattice counts as ints, as the reference keeps them, held within 2^29 either way so that
// a lattice index (below 2^30) less one of them cannot overflow.
int ToInt(double v)
{
    constexpr double kLimit = 536870912.0;
    // NaN fails both comparisons and gives 0; values at or below -2^29 give -2^29.
    if (!(v > -kLimit))
        return v != v ? 0 : -536870912;
    return v < kLimit ? static_cast<int>(v) : 536870912;
}

// The reference's turbulence for the four channels at once, into sum.
void Turbulence(const NoiseTables& tables, const double point[2], const TurbulenceParams& p, double baseX,
                double baseY, const StitchInfo* stitchStart, double sum[4])
{
    // Works on a copy because the loop doubles the stitch values each octave; the caller's values
    // must stay as they are for the next pixel.
    StitchInfo stitch{};
    StitchInfo* pStitch = nullptr;
    if (stitchStart != nullptr) {
        stitch = *stitchStart;
        pStitch = &stitch;
    }
    std::fill(sum, sum + 4, 0.0);
    double vec[2] = {point[0] * baseX, point[1] * baseY};
    double ratio = 1;
    // Octaves beyond kMaxTurbulenceOctaves are ignored.
    const int octaves = std::min(p.octaves, kMaxTurbulenceOctaves);
    for (int octave = 0; octave < octaves; octave++) {
        // Past 2^30 the lattice holds no more than rounding (the reference's int conversion would overflow):
        // the octaves from there on add nothing.
        if (!(std::fabs(vec[0]) < 1073741824.0 && std::fabs(vec[1]) < 1073741824.0))
            break;
        double noise[4];
        Noise2(tables, vec, pStitch, noise);
        for (int c = 0; c < 4; ++c)
            sum[c] += p.fractalNoise ? noise[c] / ratio : std::fabs(noise[c]) / ratio;
        vec[0] *= 2;
        vec[1] *= 2;
        ratio *= 2;
        // At double the frequency the tile spans twice the cells. The wrap line was start + N +
        // width; doubled it is 2 start + N + 2 width, which equals 2 wrap - N.
        if (pStitch != nullptr) {
            stitch.width = ToInt(2.0 * stitch.width);
            stitch.wrapX = ToInt(2.0 * stitch.wrapX - kPerlinN);
            stitch.height = ToInt(2.0 * stitch.height);
            stitch.wrapY = ToInt(2.0 * stitch.wrapY - kPerlinN);
        }
    }
}

// --- Lighting ----------------------------------------------------------------------------------------------

struct Vec3 {
    float x, y, z;
};

inline Vec3 Normalized(Vec3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero-length or NaN vector gives the zero vector, so later dot products give 0, not NaN.
    if (!(length > 0.f))
        return Vec3{0.f, 0.f, 0.f};
    return Vec3{v.x / length, v.y / length, v.z / length};
}

inline float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// x^e for the exponents of lighting; a base of zero or less gives nothing.
inline float Power(float x, float e)
{
    // A non-positive base would mean a light behind the surface or a spot facing away; returning 0
    // also keeps pow away from negative bases with fractional exponents, which give NaN.
    return x > 0.f ? std::pow(x, e) : 0.f;
}

// The gradient of the alpha surface along one axis at a pixel: the standard's Sobel kernels, which lean on
// one side at an edge. before and after say whether the neighbours along the axis exist; across weighs the
// three lines across the axis (1, 2, 1) as far as they exist.
float SurfaceGradient(const float* alpha, int step, bool before, bool after, bool acrossBefore,
                      bool acrossAfter, int acrossStep)
{
    // A surface only one pixel long along this axis is flat along it.
    if (!before && !after)
        return 0.f;
    // Both neighbours give a central difference over two pixels; only one gives a one-sided
    // difference over one pixel, with distance recording which case holds.
    const int lo = before ? -step : 0;
    const int hi = after ? step : 0;
    const int distance = (before ? 1 : 0) + (after ? 1 : 0);
    auto difference = [&](int across) { return alpha[hi + across] - alpha[lo + across]; };
    float sum = 2.f * difference(0);
    float weight = 2.f;
    if (acrossBefore) {
        sum += difference(-acrossStep);
        weight += 1.f;
    }
    if (acrossAfter) {
        sum += difference(acrossStep);
        weight += 1.f;
    }
    // With these weights this equals the standard's kernels and factors at the interior, edges and
    // corners. Inside the surface, with alpha rising 0.2, 0.4, 0.6 along the axis on all three
    // lines, every difference is 0.4, the sum is 1.6, and the result is 1.6 * 2 / (2 * 4) = 0.4.
    return sum * 2.f / (static_cast<float>(distance) * weight);
}

} // namespace

void TurbulenceImage(FilterImage& dst, const TurbulenceParams& p, const PixelRect& areaIn)
{
    const PixelRect area = ImageArea(dst, areaIn);
    if (IsEmptyRect(area) || p.octaves <= 0) {
        // No octaves: every channel is zero, black for turbulence and mid grey for fractal noise.
        if (!IsEmptyRect(area) && p.fractalNoise) {
            // ClampByte(127.5) is 128, so the pixel has alpha 128 and premultiplied colour
            // Div255(128 * 128) = 64 in each channel.
            const uint32_t half = ClampByte(127.5f);
            const uint32_t grey = Pack(half, Div255(half * half), Div255(half * half), Div255(half * half));
            for (int y = area.y; y < area.y + area.h; ++y)
                std::fill_n(&dst.pixels[static_cast<size_t>(y) * dst.width + area.x], area.w, grey);
        }
        return;
    }
    // The tables are built once per call and shared by every pixel; the same seed always gives the
    // same tables.
    auto tables = std::make_unique<NoiseTables>();
    InitNoise(*tables, p.seed);

    double baseX = p.baseFrequencyX;
    double baseY = p.baseFrequencyY;
    StitchInfo stitch{};
    const StitchInfo* pStitch = nullptr;
    // Stitching snaps the frequencies to whole cells across the tile and places the wrap line one
    // tile's width past the tile's start, in the same lattice units, kPerlinN included, that
    // Noise2 uses.
    if (p.stitchTiles) {
        baseX = StitchFrequency(baseX, p.tile[2]);
        baseY = StitchFrequency(baseY, p.tile[3]);
        // The 0.5 rounds the cell count to the nearest whole number before it is truncated.
        stitch.width = ToInt(p.tile[2] * baseX + 0.5f);
        stitch.wrapX = ToInt(p.tile[0] * baseX + kPerlinN + stitch.width);
        stitch.height = ToInt(p.tile[3] * baseY + 0.5f);
        stitch.wrapY = ToInt(p.tile[1] * baseY + kPerlinN + stitch.height);
        pStitch = &stitch;
    }

    const double* m = p.pixelToUser;
    for (int y = area.y; y < area.y + area.h; ++y) {
        // Polls for cancellation once per row.
        throwIfCancelled();
        uint32_t* row = &dst.pixels[static_cast<size_t>(y) * dst.width];
        for (int x = area.x; x < area.x + area.w; ++x) {
            // The pixel's top-left corner mapped to user space by pixelToUser.
            const double point[2] = {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
            double sums[4];
            Turbulence(*tables, point, p, baseX, baseY, pStitch, sums);
            uint32_t channels[4];
            for (int c = 0; c < 4; ++c) {
                // Fractal noise, in about [-1, 1], is mapped to [0, 255] by (n + 1) / 2 so that 0
                // gives 127.5; turbulence, never negative, scales straight to 255.
                const double n = p.fractalNoise ? (sums[c] * 255.0 + 255.0) / 2.0 : sums[c] * 255.0;
                channels[c] = ClampByte(static_cast<float>(n));
            }
            const uint32_t a = channels[3];
            // Channels are computed straight and premultiplied here; alpha 0 gives a fully
            // transparent pixel.
            row[x] = Pack(a, Div255(channels[0] * a), Div255(channels[1] * a), Div255(channels[2] * a));
        }
    }
}

void LightingImage(const FilterImage& src, FilterImage& dst, const LightingParams& p, bool specular,
                   const PixelRect& areaIn)
{
    const PixelRect area = ImageArea(dst, areaIn);
    // Without a light the area stays as the caller cleared it.
    if (IsEmptyRect(area) || p.light.kind == LightKind::None)
        return;
    // The surface's heights, alpha in [0, 1], over area.
    std::vector<float> alpha(static_cast<size_t>(area.w) * area.h);
    // Alpha is copied once as floats over area only, so that gradients read neighbours in area and
    // area's borders become the surface's edges.
    for (int y = 0; y < area.h; ++y)
        for (int x = 0; x < area.w; ++x)
            alpha[static_cast<size_t>(y) * area.w + x] =
                Alpha(src.pixels[static_cast<size_t>(y + area.y) * src.width + x + area.x]) / 255.f;

    const LightSource& light = p.light;
    // The spot's axis from its position to pointsAt; it is used only by Spot lights.
    const Vec3 spotAxis = Normalized(Vec3{light.pointsAt[0] - light.position[0],
                                          light.pointsAt[1] - light.position[1],
                                          light.pointsAt[2] - light.position[2]});
    const float exponent = p.specularExponent;
    for (int y = 0; y < area.h; ++y) {
        throwIfCancelled();
        uint32_t* row = &dst.pixels[static_cast<size_t>(y + area.y) * dst.width + area.x];
        for (int x = 0; x < area.w; ++x) {
            const float* at = &alpha[static_cast<size_t>(y) * area.w + x];
            const bool left = x > 0, right = x + 1 < area.w, up = y > 0, down = y + 1 < area.h;
            const float gx = SurfaceGradient(at, 1, left, right, up, down, area.w);
            const float gy = SurfaceGradient(at, area.w, up, down, left, right, 1);
            // The normal is (-surfaceScale * gx, -surfaceScale * gy, 1), so a flat surface faces
            // straight up, (0, 0, 1).
            const Vec3 normal = Normalized(Vec3{-p.surfaceScale * gx, -p.surfaceScale * gy, 1.f});

            Vec3 toLight{};
            float color[3] = {p.color[0], p.color[1], p.color[2]};
            if (light.kind == LightKind::Distant) {
                toLight = Vec3{light.direction[0], light.direction[1], light.direction[2]};
            } else {
                const float px = static_cast<float>(x + area.x), py = static_cast<float>(y + area.y);
                // The vector from the surface point, at height surfaceScale * alpha, to the light,
                // normalised.
                toLight = Normalized(Vec3{light.position[0] - px, light.position[1] - py,
                                          light.position[2] - p.surfaceScale * *at});
                if (light.kind == LightKind::Spot) {
                    // The cosine between the spot's axis and the ray from the light to the surface
                    // point, which is the negation of toLight.
                    const float cosine = -Dot(toLight, spotAxis);
                    const float factor =
                        (light.hasCone && cosine < light.coneCosine) ? 0.f : Power(cosine, light.spotExponent);
                    for (float& c : color)
                        c *= factor;
                }
            }

            float factor = 0.f;
            if (specular) {
                // The half vector between the light and an eye straight above, (0, 0, 1).
                const Vec3 half = Normalized(Vec3{toLight.x, toLight.y, toLight.z + 1.f});
                factor = p.constant * Power(Dot(normal, half), exponent);
            } else {
                // Negative values, from surfaces facing away from the light, are clamped to 0 by
                // ClampByte below.
                factor = p.constant * Dot(normal, toLight);
            }
            const uint32_t r = ClampByte(factor * color[0] * 255.f);
            const uint32_t g = ClampByte(factor * color[1] * 255.f);
            const uint32_t b = ClampByte(factor * color[2] * 255.f);
            // A specular pixel's alpha is its largest channel, so no channel exceeds alpha and the
            // result is valid premultiplied colour; a diffuse result is opaque. For white light
            // and a factor of 0.5, each channel is 128.
            const uint32_t a = specular ? std::max(r, std::max(g, b)) : 255;
            row[x] = Pack(a, r, g, b);
        }
    }
}

void ConvolveImage(const FilterImage& src, FilterImage& dst, const ConvolveParams& p, const PixelRect& areaIn)
{
    const PixelRect area = ImageArea(dst, areaIn);
    // Counted in size_t so that the product cannot overflow before it is compared with the
    // kernel's length.
    const auto cells = static_cast<size_t>(p.orderX) * static_cast<size_t>(p.orderY);
    // Any invalid order, kernel length, or a zero or NaN divisor leaves the area as the caller
    // cleared it.
    if (IsEmptyRect(area) || p.orderX <= 0 || p.orderY <= 0 || p.orderX > kMaxConvolveOrder ||
        p.orderY > kMaxConvolveOrder || p.kernel.size() != cells || !(p.divisor != 0.f))
        return;
    // The input within area as floats in [0, 1]: premultiplied, or straight colour when alpha is kept.
    std::vector<std::array<float, 4>> input(static_cast<size_t>(area.w) * area.h);
    for (int y = 0; y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x) {
            const uint32_t s = src.pixels[static_cast<size_t>(y + area.y) * src.width + x + area.x];
            const uint32_t a = Alpha(s);
            auto& v = input[static_cast<size_t>(y) * area.w + x];
            // With preserveAlpha the kernel works on straight colour and alpha is taken from the
            // pixel itself; otherwise all four premultiplied channels are convolved.
            if (p.preserveAlpha) {
                v = {a ? Unpremultiply(Red(s), a) / 255.f : 0.f, a ? Unpremultiply(Green(s), a) / 255.f : 0.f,
                     a ? Unpremultiply(Blue(s), a) / 255.f : 0.f, a / 255.f};
            } else {
                v = {Red(s) / 255.f, Green(s) / 255.f, Blue(s) / 255.f, a / 255.f};
            }
        }
    }
    // The C++ remainder keeps the sign of v, so a negative one is shifted into range: -1 in a size
    // of 10 gives 9.
    auto wrap = [](int v, int size) {
        v %= size;
        return v < 0 ? v + size : v;
    };
    // Static, so that sample can return a reference to it like the reference it returns to input's
    // entries.
    static const std::array<float, 4> transparent = {0.f, 0.f, 0.f, 0.f};
    auto sample = [&](int x, int y) -> const std::array<float, 4>& {
        if (x < 0 || y < 0 || x >= area.w || y >= area.h) {
            switch (p.edgeMode) {
            case EdgeMode::None:
                return transparent;
            case EdgeMode::Duplicate:
                x = std::clamp(x, 0, area.w - 1);
                y = std::clamp(y, 0, area.h - 1);
                break;
            case EdgeMode::Wrap:
                x = wrap(x, area.w);
                y = wrap(y, area.h);
                break;
            }
        }
        return input[static_cast<size_t>(y) * area.w + x];
    };

    for (int y = 0; y < area.h; ++y) {
        throwIfCancelled();
        uint32_t* row = &dst.pixels[static_cast<size_t>(y + area.y) * dst.width + area.x];
        for (int x = 0; x < area.w; ++x) {
            float sum[4] = {0.f, 0.f, 0.f, 0.f};
            for (int i = 0; i < p.orderY; ++i) {
                for (int j = 0; j < p.orderX; ++j) {
                    // The kernel is read turned by 180°: at i = j = 0 its last value weighs the
                    // pixel at (x - targetX, y - targetY).
                    const float k = p.kernel[static_cast<size_t>(p.orderY - 1 - i) * p.orderX + (p.orderX - 1 - j)];
                    // Zero weights are skipped, so a neighbour they would read is never fetched.
                    if (k == 0.f)
                        continue;
                    const auto& s = sample(x - p.targetX + j, y - p.targetY + i);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += s[c] * k;
                }
            }
            const auto& own = input[static_cast<size_t>(y) * area.w + x];
            const float alpha = p.preserveAlpha ? own[3] : Clamp01(sum[3] / p.divisor + p.bias);
            float color[3];
            for (int c = 0; c < 3; ++c)
                color[c] = Clamp01(sum[c] / p.divisor + p.bias);
            const uint32_t a = ClampByte(alpha * 255.f);
            if (p.preserveAlpha) {
                // Straight results are premultiplied by the kept alpha.
                row[x] = Pack(a, Div255(ClampByte(color[0] * 255.f) * a), Div255(ClampByte(color[1] * 255.f) * a),
                              Div255(ClampByte(color[2] * 255.f) * a));
            } else {
                // A premultiplied channel cannot exceed alpha, so each is capped: alpha 100 with
                // red 120 stores red 100.
                row[x] = Pack(a, std::min(a, ClampByte(color[0] * 255.f)), std::min(a, ClampByte(color[1] * 255.f)),
                              std::min(a, ClampByte(color[2] * 255.f)));
            }
        }
    }
}

void DisplaceImage(const FilterImage& src, const FilterImage& map, FilterImage& dst, float scaleX, float scaleY,
                   int xChannel, int yChannel, const PixelRect& areaIn)
{
    const PixelRect area = ImageArea(dst, areaIn);
    if (IsEmptyRect(area))
        return;
    // The map's channel as a straight value in [0, 1]; colour of a transparent map pixel counts as
    // 0. A premultiplied red of 64 at alpha 128 reads 128 / 255.
    auto channel = [](uint32_t p, int which) -> float {
        const uint32_t a = Alpha(p);
        if (which == 3)
            return a / 255.f;
        if (a == 0)
            return 0.f;
        const uint32_t c = which == 0 ? Red(p) : which == 1 ? Green(p) : Blue(p);
        return Unpremultiply(c, a) / 255.f;
    };
    for (int y = area.y; y < area.y + area.h; ++y) {
        throwIfCancelled();
        for (int x = area.x; x < area.x + area.w; ++x) {
            const uint32_t m = map.pixels[static_cast<size_t>(y) * map.width + x];
            // The pixel's centre is moved and floor picks the pixel containing it: with scaleX 10
            // and a channel of 1, the source is x + 5.
            const double sx = std::floor(x + 0.5 + static_cast<double>(scaleX) * (channel(m, xChannel) - 0.5));
            const double sy = std::floor(y + 0.5 + static_cast<double>(scaleY) * (channel(m, yChannel) - 0.5));
            // Sources outside area, and NaN positions, which fail every comparison, leave the
            // destination pixel as the caller cleared it.
            if (!(sx >= area.x && sx < area.x + area.w && sy >= area.y && sy < area.y + area.h))
                continue;
            dst.pixels[static_cast<size_t>(y) * dst.width + x] =
                src.pixels[static_cast<size_t>(sy) * src.width + static_cast<size_t>(sx)];
        }
    }
}

void MoveStep(FilterStep& step, int dx, int dy)
{
    step.subregion.x += dx;
    step.subregion.y += dy;
    step.tile.x += dx;
    step.tile.y += dy;
    double* m = step.turbulence.pixelToUser;
    // Keeps each user point at the moved pixel: the pixel at x + dx now maps where x mapped
    // before, because a(x + dx) + c(y + dy) + e - (a dx + c dy) equals a x + c y + e.
    m[4] -= m[0] * dx + m[2] * dy;
    m[5] -= m[1] * dx + m[3] * dy;
    auto& light = step.lighting.light;
    // Only x and y move; z is a height above the surface and stays.
    light.position[0] += dx;
    light.position[1] += dy;
    light.pointsAt[0] += dx;
    light.pointsAt[1] += dy;
}

uint64_t StepCost(const FilterStep& step)
{
    switch (step.kind) {
    case FilterStepKind::Turbulence:
        // The octaves are clamped to 1..kMaxTurbulenceOctaves, so the cost is never 0.
        return static_cast<uint64_t>(std::clamp(step.turbulence.octaves, 1, kMaxTurbulenceOctaves));
    case FilterStepKind::DiffuseLighting:
    case FilterStepKind::SpecularLighting:
        return 2;
    case FilterStepKind::ConvolveMatrix: {
        const int x = std::clamp(step.convolve.orderX, 1, kMaxConvolveOrder);
        const int y = std::clamp(step.convolve.orderY, 1, kMaxConvolveOrder);
        // A 3 x 3 kernel costs 1 + 9 / 8 = 2 and a 64 x 64 one costs 1 + 512 = 513.
        return 1 + static_cast<uint64_t>(x) * static_cast<uint64_t>(y) / 8;
    }
    default:
        return 1;
    }
}

} // namespace lunasvg
