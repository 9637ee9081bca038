// Filter effects and blend modes: the pixel functions of the filter engine against the formulas of the
// standards, and whole drawings through lunasvg (what a filter does to its element, the budget, bands).
#include "renderer/filters/filter_engine.h"

#include <gtest/gtest.h>
#include <lunasvg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using lunasvg::FilterImage;
using lunasvg::PixelRect;

namespace {

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

FilterImage Image(int width, int height, uint32_t fill = 0)
{
    FilterImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, fill);
    return image;
}

PixelRect Whole(const FilterImage& image)
{
    return PixelRect{0, 0, image.width, image.height};
}

// A valid premultiplied pixel: no channel above alpha.
uint32_t RandomPixel(std::mt19937& random)
{
    const uint32_t a = random() % 256;
    return Argb(a, a ? random() % (a + 1) : 0, a ? random() % (a + 1) : 0, a ? random() % (a + 1) : 0);
}

int Channel(uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

std::string Hex(uint32_t pixel)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", static_cast<unsigned>(pixel));
    return text;
}

// --- Blur ------------------------------------------------------------------------------------------------

// The standard's three boxes for a deviation s, convolved with a point of 255 in double precision: boxes of
// size d, and for an even d the first centred half a pixel to the left, the second half a pixel to the
// right, the third of size d + 1.
std::vector<double> ThreeBoxes(double s, int length, int at)
{
    const int d = static_cast<int>(std::floor(s * 3.0 * std::sqrt(2.0 * 3.14159265358979) / 4.0 + 0.5));
    struct Box {
        double centre;
        int size;
    };
    const Box boxes[3] = {d % 2 ? Box{0.0, d} : Box{-0.5, d}, d % 2 ? Box{0.0, d} : Box{0.5, d},
                          d % 2 ? Box{0.0, d} : Box{0.0, d + 1}};
    std::vector<double> line(length, 0.0);
    line[at] = 255.0;
    for (const Box& box : boxes) {
        std::vector<double> next(length, 0.0);
        for (int x = 0; x < length; ++x) {
            for (int i = 0; i < length; ++i) {
                if (std::fabs(i - (x + box.centre)) <= (box.size - 1) / 2.0 + 1e-9)
                    next[x] += line[i] / box.size;
            }
        }
        line.swap(next);
    }
    return line;
}

TEST(FilterBlur, IsThreeBoxesOfTheStandardsSize)
{
    for (float s : {2.5f, 3.0f, 4.0f, 7.3f}) {
        FilterImage point = Image(61, 1);
        point.pixels[30] = 0xFFFFFFFFu;
        FilterImage blurred = Image(61, 1);
        lunasvg::GaussianBlur(point, blurred, s, 0.f, lunasvg::EdgeMode::None, Whole(point), Whole(point));
        const auto expected = ThreeBoxes(s, 61, 30);
        for (int x = 0; x < 61; ++x) {
            for (int shift : {0, 8, 16, 24})
                EXPECT_NEAR(Channel(blurred.pixels[x], shift), expected[x], 2.0) << "s " << s << " at " << x;
        }
    }
}

TEST(FilterBlur, SmallDeviationIsAGaussian)
{
    FilterImage point = Image(1, 21);
    point.pixels[10] = 0xFFFFFFFFu;
    FilterImage blurred = Image(1, 21);
    lunasvg::GaussianBlur(point, blurred, 0.f, 1.f, lunasvg::EdgeMode::None, Whole(point), Whole(point));
    // 255 times the normal density at 0, 1, 2, 3 deviations' distance, normalised over [-3, 3].
    const int expected[4] = {102, 62, 14, 1};
    for (int d = 0; d < 4; ++d) {
        EXPECT_NEAR(Channel(blurred.pixels[10 - d], 24), expected[d], 1) << d;
        EXPECT_EQ(blurred.pixels[10 - d], blurred.pixels[10 + d]) << d;
    }
    EXPECT_EQ(blurred.pixels[6], 0u);
}

// A picture blurred where it lies in a larger one comes out the same, pixel for pixel: what bands of a
// drawing rely on, and what holds the SIMD path to the plain one (rows start at other offsets).
TEST(FilterBlur, IsTheSameWhereverThePictureLies)
{
    // The same content, with room to spread, at two places in pictures of two sizes.
    auto place = [&](int width, int height, int x0, int y0) {
        std::mt19937 same(7);
        FilterImage image = Image(width, height);
        for (int y = 0; y < 23; ++y) {
            for (int x = 0; x < 37; ++x)
                image.pixels[static_cast<size_t>(y + y0) * width + x + x0] = RandomPixel(same);
        }
        return image;
    };
    const FilterImage small = place(77, 63, 20, 20);
    const FilterImage large = place(90, 80, 25, 23);
    for (float s : {1.5f, 3.3f}) {
        FilterImage a = Image(small.width, small.height);
        FilterImage b = Image(large.width, large.height);
        lunasvg::GaussianBlur(small, a, s, s * 0.7f, lunasvg::EdgeMode::None, Whole(small), Whole(small));
        lunasvg::GaussianBlur(large, b, s, s * 0.7f, lunasvg::EdgeMode::None, Whole(large), Whole(large));
        for (int y = 0; y < small.height; ++y) {
            for (int x = 0; x < small.width; ++x) {
                ASSERT_EQ(Hex(a.pixels[y * small.width + x]), Hex(b.pixels[(y + 3) * large.width + x + 5]))
                    << "s " << s << " at " << x << ", " << y;
            }
        }
    }
}

TEST(FilterBlur, EdgeModes)
{
    struct Case {
        lunasvg::EdgeMode mode;
        bool cornerFades;
    } cases[] = {
        {lunasvg::EdgeMode::None, true}, {lunasvg::EdgeMode::Duplicate, false}, {lunasvg::EdgeMode::Wrap, false}};
    const uint32_t colour = Argb(255, 0x33, 0x66, 0x99);
    for (const Case& c : cases) {
        const FilterImage plain = Image(20, 20, colour);
        FilterImage blurred = Image(20, 20);
        lunasvg::GaussianBlur(plain, blurred, 3.f, 3.f, c.mode, Whole(plain), Whole(plain));
        EXPECT_EQ(Channel(blurred.pixels[0], 24) < 200, c.cornerFades) << static_cast<int>(c.mode);
        EXPECT_EQ(blurred.pixels[10 * 20 + 10], colour) << static_cast<int>(c.mode);
    }
}

// Box blurs cost the same whatever the deviation: no kernel of the deviation's size. Measured
// against a small deviation in the same run (the fastest of a few each), so that a loaded machine
// slows both alike; a kernel of a billion pixels would take a billion times longer.
TEST(FilterBlur, HugeDeviationTakesNoLonger)
{
    const FilterImage plain = Image(400, 400, 0xFFFFFFFFu);
    FilterImage blurred = Image(400, 400);
    auto fastest = [&](float deviation) {
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            lunasvg::GaussianBlur(plain, blurred, deviation, deviation, lunasvg::EdgeMode::None, Whole(plain),
                                  Whole(plain));
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    };
    const double small = fastest(4.0f);
    const double huge = fastest(1e9f);
    std::printf("blur of 400x400: deviation 4 %.2f ms, 1e9 %.2f ms\n", small * 1e3, huge * 1e3);
    EXPECT_LT(huge, 4.0 * small);
    for (uint32_t p : blurred.pixels)
        ASSERT_LE(Channel(p, 24), 1);
}

// --- Colour spaces and pointwise primitives ----------------------------------------------------------------

TEST(FilterColorSpace, ConvertsStraightColourAndKeepsAlpha)
{
    struct Case {
        uint32_t srgb;
        uint32_t linear;
    } cases[] = {
        {Argb(255, 0, 128, 255), Argb(255, 0, 55, 255)},
        {Argb(128, 64, 64, 64), Argb(128, 28, 28, 28)}, // straight 128 under half alpha
        {0, 0},
    };
    for (const Case& c : cases) {
        FilterImage image = Image(1, 1, c.srgb);
        lunasvg::ConvertColorSpace(image, true);
        EXPECT_EQ(Hex(image.pixels[0]), Hex(c.linear));
        EXPECT_TRUE(image.linearRGB);
        lunasvg::ConvertColorSpace(image, false);
        for (int shift : {0, 8, 16, 24})
            EXPECT_NEAR(Channel(image.pixels[0], shift), Channel(c.srgb, shift), 1) << Hex(c.srgb);
    }
}

TEST(FilterComposite, OperatorsFollowTheirFormulas)
{
    using lunasvg::CompositeOperator;
    const uint32_t halfRed = Argb(128, 128, 0, 0);
    const uint32_t blue = Argb(255, 0, 0, 255);
    struct Case {
        CompositeOperator op;
        float k[4];
        uint32_t expected;
    } cases[] = {
        {CompositeOperator::Over, {}, Argb(255, 128, 0, 127)},
        {CompositeOperator::In, {}, halfRed},
        {CompositeOperator::Out, {}, 0},
        {CompositeOperator::Atop, {}, Argb(255, 128, 0, 127)},
        {CompositeOperator::Xor, {}, Argb(127, 0, 0, 127)},
        {CompositeOperator::Lighter, {}, Argb(255, 128, 0, 255)},
        {CompositeOperator::Arithmetic, {0, 1, 1, 0}, Argb(255, 128, 0, 255)},
        {CompositeOperator::Arithmetic, {1, 0, 0, 0}, Argb(128, 0, 0, 0)},
        {CompositeOperator::Arithmetic, {0, 0, 0, 0.5f}, Argb(128, 128, 128, 128)},
        // No colour may exceed its alpha: here alpha goes to nothing and takes the colour with it.
        {CompositeOperator::Arithmetic, {0, 1, -1, 0}, 0},
    };
    for (const Case& c : cases) {
        const FilterImage in = Image(1, 1, halfRed), in2 = Image(1, 1, blue);
        FilterImage out = Image(1, 1);
        lunasvg::CompositeImages(in, in2, out, c.op, c.k, Whole(out));
        EXPECT_EQ(Hex(out.pixels[0]), Hex(c.expected)) << static_cast<int>(c.op) << " k1 " << c.k[0];
    }
}

TEST(FilterBlend, ModesFollowTheirFormulas)
{
    using lunasvg::MixBlendMode;
    auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return Argb(255, r, g, b); };
    struct Case {
        MixBlendMode mode;
        uint32_t backdrop;
        uint32_t source;
        uint32_t expected;
    } cases[] = {
        {MixBlendMode::Normal, rgb(0, 0, 255), Argb(128, 128, 0, 0), Argb(255, 128, 0, 127)},
        {MixBlendMode::Multiply, rgb(128, 255, 0), rgb(128, 128, 255), rgb(64, 128, 0)},
        {MixBlendMode::Multiply, rgb(255, 255, 255), Argb(128, 128, 0, 0), rgb(255, 127, 127)},
        {MixBlendMode::Multiply, 0, Argb(128, 128, 0, 0), Argb(128, 128, 0, 0)},
        {MixBlendMode::Screen, rgb(128, 0, 255), rgb(128, 0, 0), rgb(192, 0, 255)},
        {MixBlendMode::Overlay, rgb(64, 64, 64), rgb(255, 0, 128), rgb(128, 0, 64)},
        {MixBlendMode::Darken, rgb(200, 50, 100), rgb(100, 100, 100), rgb(100, 50, 100)},
        {MixBlendMode::Lighten, rgb(200, 50, 100), rgb(100, 100, 100), rgb(200, 100, 100)},
        {MixBlendMode::ColorDodge, rgb(0, 100, 51), rgb(200, 255, 128), rgb(0, 255, 102)},
        {MixBlendMode::ColorBurn, rgb(255, 200, 153), rgb(0, 0, 204), rgb(255, 0, 128)},
        {MixBlendMode::HardLight, rgb(102, 102, 102), rgb(204, 204, 204), rgb(194, 194, 194)},
        {MixBlendMode::SoftLight, rgb(64, 64, 64), rgb(51, 51, 51), rgb(35, 35, 35)},
        {MixBlendMode::Difference, rgb(200, 50, 0), rgb(50, 200, 0), rgb(150, 150, 0)},
        {MixBlendMode::Exclusion, rgb(204, 204, 204), rgb(51, 51, 51), rgb(173, 173, 173)},
        {MixBlendMode::Hue, rgb(255, 0, 0), rgb(0, 0, 255), rgb(54, 54, 255)},
        {MixBlendMode::Saturation, rgb(255, 0, 0), rgb(0, 0, 255), rgb(255, 0, 0)},
        {MixBlendMode::Color, rgb(128, 128, 128), rgb(255, 0, 0), rgb(255, 74, 74)},
        {MixBlendMode::Luminosity, rgb(255, 0, 0), rgb(128, 128, 128), rgb(255, 74, 74)},
    };
    for (const Case& c : cases) {
        uint32_t pixel = c.backdrop;
        lunasvg::BlendPixels(c.mode, &c.source, &pixel, 1, 1.f);
        EXPECT_EQ(Hex(pixel), Hex(c.expected)) << static_cast<int>(c.mode) << " " << Hex(c.backdrop);
    }
    uint32_t pixel = 0;
    const uint32_t red = Argb(255, 255, 0, 0);
    lunasvg::BlendPixels(MixBlendMode::Multiply, &red, &pixel, 1, 0.5f);
    EXPECT_EQ(Hex(pixel), Hex(Argb(128, 128, 0, 0))) << "opacity scales the source";
}

TEST(FilterColorMatrix, WorksOnStraightColour)
{
    struct Case {
        const char* name;
        float matrix[20];
        uint32_t in;
        uint32_t expected;
    } cases[] = {
        {"identity",
         {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0},
         Argb(128, 64, 10, 0),
         Argb(128, 64, 10, 0)},
        // Made opaque: the straight half red of a half transparent pixel shows as it is.
        {"opaque",
         {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
         Argb(128, 64, 0, 0),
         Argb(255, 128, 0, 0)},
        {"red and blue swapped",
         {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0},
         Argb(255, 200, 100, 50),
         Argb(255, 50, 100, 200)},
        // Transparent black is filtered too.
        {"offsets", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, Argb(255, 255, 0, 0)},
        {"clamped",
         {2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0},
         Argb(255, 200, 0, 0),
         Argb(255, 255, 0, 0)},
    };
    for (const Case& c : cases) {
        const FilterImage in = Image(1, 1, c.in);
        FilterImage out = Image(1, 1);
        lunasvg::ColorMatrixImage(in, out, c.matrix, Whole(out));
        EXPECT_EQ(Hex(out.pixels[0]), Hex(c.expected)) << c.name;
    }
}

TEST(FilterComponentTransfer, FunctionTypes)
{
    using lunasvg::TransferType;
    struct Case {
        const char* name;
        lunasvg::TransferFunction function;
        uint32_t value;
        uint32_t expected;
    } cases[] = {
        {"identity", {}, 100, 100},
        {"table between values", {TransferType::Table, {0.f, 1.f, 0.f}}, 64, 128},
        {"table of one value", {TransferType::Table, {0.25f}}, 200, 64},
        {"empty table", {TransferType::Table, {}}, 77, 77},
        {"discrete low", {TransferType::Discrete, {0.f, 1.f}}, 100, 0},
        {"discrete high", {TransferType::Discrete, {0.f, 1.f}}, 200, 255},
        {"linear", {TransferType::Linear, {}, 0.5f, 0.25f}, 100, 114},
        {"gamma", {TransferType::Gamma, {}, 1.f, 0.f, 2.f, 2.f, 0.f}, 100, 78},
        {"clamped", {TransferType::Linear, {}, 4.f, 0.f}, 100, 255},
    };
    for (const Case& c : cases) {
        lunasvg::TransferFunction functions[4];
        functions[0] = c.function;
        const FilterImage in = Image(1, 1, Argb(255, c.value, c.value, c.value));
        FilterImage out = Image(1, 1);
        lunasvg::TransferImage(in, out, functions, Whole(out));
        EXPECT_EQ(Hex(out.pixels[0]), Hex(Argb(255, c.expected, c.value, c.value))) << c.name;
    }
    // An alpha function premultiplies the colour again.
    lunasvg::TransferFunction functions[4];
    functions[3] = {TransferType::Table, {0.f, 0.5f}};
    const FilterImage in = Image(1, 1, Argb(255, 200, 0, 0));
    FilterImage out = Image(1, 1);
    lunasvg::TransferImage(in, out, functions, Whole(out));
    EXPECT_EQ(Hex(out.pixels[0]), Hex(Argb(128, 100, 0, 0)));
}

// A window 2 r wide, one more pixel to the left than to the right for a whole r.
TEST(FilterMorphology, WindowIsTwiceTheRadius)
{
    struct Case {
        lunasvg::MorphologyOperator op;
        float radius;
        int from, to;
    } cases[] = {
        {lunasvg::MorphologyOperator::Erode, 2.f, 7, 14},  {lunasvg::MorphologyOperator::Dilate, 2.f, 4, 17},
        {lunasvg::MorphologyOperator::Erode, 1.5f, 6, 14}, {lunasvg::MorphologyOperator::Dilate, 1.5f, 4, 16},
        {lunasvg::MorphologyOperator::Erode, 1e9f, 0, 0},  {lunasvg::MorphologyOperator::Dilate, 1e9f, 0, 20},
    };
    FilterImage bar = Image(20, 1);
    for (int x = 5; x < 15; ++x)
        bar.pixels[x] = 0xFFFFFFFFu;
    for (const Case& c : cases) {
        FilterImage out = Image(20, 1);
        lunasvg::MorphologyImage(bar, out, c.op, c.radius, 0.f, Whole(out));
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(out.pixels[x] != 0, x >= c.from && x < c.to)
                << static_cast<int>(c.op) << " radius " << c.radius << " at " << x;
    }
}

// Steps read earlier results by index, the source graphic and its alpha; a step naming itself or a later
// one reads the source graphic. Offset and tile keep their input's colour space; a flood in linearRGB
// comes back as the colour asked for.
TEST(FilterSteps, RoutingAndColourSpaces)
{
    using lunasvg::FilterStep;
    using lunasvg::FilterStepKind;
    FilterImage source = Image(10, 1);
    source.pixels[0] = Argb(255, 255, 0, 0);
    const PixelRect all = Whole(source);
    std::vector<FilterStep> steps(5);
    steps[0].kind = FilterStepKind::Offset;
    steps[0].inputs = {lunasvg::kSourceGraphic};
    steps[0].dx = 2.f;
    steps[0].subregion = all;
    steps[1].kind = FilterStepKind::Flood;
    steps[1].color[0] = steps[1].color[1] = steps[1].color[2] = 128 / 255.f;
    steps[1].subregion = PixelRect{8, 0, 2, 1};
    steps[2].kind = FilterStepKind::Tile;
    steps[2].inputs = {0};
    steps[2].tile = PixelRect{2, 0, 2, 1};
    steps[2].subregion = PixelRect{4, 0, 4, 1};
    steps[3].kind = FilterStepKind::Merge;
    steps[3].inputs = {1, 2, 0, lunasvg::kSourceAlpha};
    steps[3].subregion = all;
    steps[4].kind = FilterStepKind::Merge;
    steps[4].inputs = {3, 4};
    steps[4].subregion = all;
    const FilterImage result = lunasvg::RunFilterSteps(steps, source);
    const uint32_t red = Argb(255, 255, 0, 0), grey = Argb(255, 128, 128, 128);
    const uint32_t expected[10] = {Argb(255, 255, 0, 0), 0, red, 0, red, 0, red, 0, grey, grey};
    for (int x = 0; x < 10; ++x) {
        for (int shift : {0, 8, 16, 24})
            EXPECT_NEAR(Channel(result.pixels[x], shift), Channel(expected[x], shift), 1) << x;
    }
    EXPECT_FALSE(result.linearRGB);
}

// --- Turbulence, lighting, convolution, displacement ------------------------------------------------------------

lunasvg::TurbulenceParams Noise(double frequency, int octaves, int seed)
{
    lunasvg::TurbulenceParams p;
    p.baseFrequencyX = p.baseFrequencyY = frequency;
    p.octaves = octaves;
    p.seed = seed;
    return p;
}

TEST(FilterTurbulence, SeedsFrequenciesAndStitching)
{
    const PixelRect row{0, 0, 64, 1};
    auto noise = [&](const lunasvg::TurbulenceParams& p) {
        FilterImage image = Image(64, 1);
        lunasvg::TurbulenceImage(image, p, row);
        return image.pixels;
    };
    // Seeds below one are folded into the generator's range: 0 and -1 start where 1 and 2 do.
    EXPECT_EQ(noise(Noise(0.07, 2, 0)), noise(Noise(0.07, 2, 1)));
    EXPECT_EQ(noise(Noise(0.07, 2, -1)), noise(Noise(0.07, 2, 2)));
    EXPECT_NE(noise(Noise(0.07, 2, 1)), noise(Noise(0.07, 2, 2)));

    // At lattice points every octave is zero: turbulence is transparent, fractal noise mid grey at half alpha.
    lunasvg::TurbulenceParams fractal = Noise(0.0, 3, 0);
    EXPECT_EQ(noise(Noise(0.0, 3, 0)), std::vector<uint32_t>(64, 0u));
    fractal.fractalNoise = true;
    EXPECT_EQ(Hex(noise(fractal)[10]), Hex(Argb(128, 64, 64, 64)));

    // Stitched, the frequency is moved so that whole lattice cells fit the tile, and the lattice wraps at its
    // right edge: the column just beyond the tile is its first column again, so that tiles join without a
    // seam. Unstitched it is not.
    auto column = [](const lunasvg::TurbulenceParams& p, int x) {
        FilterImage image = Image(64, 4);
        lunasvg::TurbulenceImage(image, p, Whole(image));
        return image.pixels[3 * 64 + x];
    };
    lunasvg::TurbulenceParams stitched = Noise(0.07, 3, 5);
    stitched.stitchTiles = true;
    stitched.tile[2] = stitched.tile[3] = 20.0;
    EXPECT_NE(column(stitched, 0), 0u);
    EXPECT_EQ(Hex(column(stitched, 0)), Hex(column(stitched, 20)));
    EXPECT_NE(Hex(column(Noise(0.07, 3, 5), 0)), Hex(column(Noise(0.07, 3, 5), 20)));

    // A moved step gives the same noise where its pixels moved to.
    lunasvg::FilterStep step;
    step.turbulence = Noise(0.07, 2, 3);
    step.subregion = row;
    lunasvg::MoveStep(step, 5, 0);
    FilterImage moved = Image(64, 1);
    lunasvg::TurbulenceImage(moved, step.turbulence, step.subregion);
    const auto unmoved = noise(Noise(0.07, 2, 3));
    for (int x = 5; x < 64; ++x)
        EXPECT_EQ(moved.pixels[x], unmoved[x - 5]) << x;
}

// Octaves beyond the cap cost nothing more; coordinates beyond an int's range give noise, not a crash.
TEST(FilterTurbulence, HostileParametersAreBounded)
{
    FilterImage image = Image(256, 256);
    lunasvg::TurbulenceParams p = Noise(1e30, 1000000000, 1);
    p.octaves = std::min(p.octaves, lunasvg::kMaxTurbulenceOctaves);
    const auto start = std::chrono::steady_clock::now();
    lunasvg::TurbulenceImage(image, p, Whole(image));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    p.stitchTiles = true;
    p.tile[2] = p.tile[3] = 1e-30;
    lunasvg::TurbulenceImage(image, p, PixelRect{0, 0, 8, 8});
}

lunasvg::LightingParams Light(lunasvg::LightKind kind)
{
    lunasvg::LightingParams p;
    p.light.kind = kind;
    return p;
}

TEST(FilterLighting, LightsAndSurfaces)
{
    using lunasvg::LightKind;
    const float kRad = 3.14159265f / 180.f;
    auto overhead = Light(LightKind::Distant);
    auto low = Light(LightKind::Distant);
    low.light.direction[0] = std::cos(30 * kRad); // azimuth 0, elevation 30
    low.light.direction[2] = std::sin(30 * kRad);
    auto point = Light(LightKind::Point);
    point.light.position[0] = 2.f;
    point.light.position[1] = 2.f;
    point.light.position[2] = 50.f;
    // A spot 20 above (2, 2) pointing straight down with a cone of 10 degrees: (2, 2) is lit, (9, 2), 19
    // degrees off its axis, is not.
    auto spot = point;
    spot.light.kind = LightKind::Spot;
    spot.light.position[2] = 20.f;
    std::copy(point.light.position, point.light.position + 2, spot.light.pointsAt);
    spot.light.hasCone = true;
    spot.light.coneCosine = std::cos(10 * kRad);
    auto red = overhead;
    red.color[1] = red.color[2] = 0.f;
    auto half = overhead;
    half.constant = 0.5f;

    // A flat surface, and a ramp whose alpha rises by 51 a pixel to the right: the standard's kernels give it
    // a slope of 0.4 a pixel at surfaceScale 1, and 1 at surfaceScale 2.5.
    FilterImage flat = Image(10, 5, Argb(255, 0, 0, 0));
    FilterImage ramp = Image(10, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            ramp.pixels[y * 10 + x] = Argb(51 * x, 0, 0, 0);
    auto steep = low;
    steep.surfaceScale = 2.5f;
    auto away = steep;
    away.light.direction[0] = -away.light.direction[0];

    struct Case {
        const char* name;
        const FilterImage* surface;
        lunasvg::LightingParams params;
        bool specular;
        int x, y;
        uint32_t expected;
    } cases[] = {
        {"diffuse, light overhead", &flat, overhead, false, 2, 2, Argb(255, 255, 255, 255)},
        {"diffuse constant", &flat, half, false, 2, 2, Argb(255, 128, 128, 128)},
        {"diffuse, elevation 30", &flat, low, false, 2, 2, Argb(255, 128, 128, 128)},
        {"specular alpha is the brightest channel", &flat, red, true, 2, 2, Argb(255, 255, 0, 0)},
        // N = (-1, 0, 1) / sqrt 2 on the ramp's inside, lit at elevation 30 from +x and from -x.
        {"slope facing away from the light", &ramp, steep, false, 2, 2, Argb(255, 0, 0, 0)},
        {"slope facing the light", &ramp, away, false, 2, 2, Argb(255, 246, 246, 246)},
        {"point light straight above", &flat, point, false, 2, 2, Argb(255, 255, 255, 255)},
        {"inside a spot's cone", &flat, spot, false, 2, 2, Argb(255, 255, 255, 255)},
        {"outside a spot's cone", &flat, spot, false, 9, 2, Argb(255, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        FilterImage out = Image(10, 5);
        lunasvg::LightingImage(*c.surface, out, c.params, c.specular, Whole(out));
        for (int shift : {0, 8, 16, 24})
            EXPECT_NEAR(Channel(out.pixels[c.y * 10 + c.x], shift), Channel(c.expected, shift), 1) << c.name;
    }

    // The standard's kernels at the edges: a pixel alone in its area has no slope, whatever lies beyond the
    // area, and the ramp's first column takes the one-sided difference (as steep as inside).
    FilterImage strip = Image(1, 3, Argb(255, 0, 0, 0));
    strip.pixels[1] = Argb(0, 0, 0, 0);
    FilterImage out = Image(1, 3);
    auto steepOverhead = overhead;
    steepOverhead.surfaceScale = 5.f;
    lunasvg::LightingImage(strip, out, steepOverhead, false, PixelRect{0, 1, 1, 1});
    EXPECT_EQ(Channel(out.pixels[1], 0), 255);
    FilterImage edge = Image(10, 5);
    lunasvg::LightingImage(ramp, edge, away, false, Whole(edge));
    EXPECT_EQ(Hex(edge.pixels[2 * 10]), Hex(edge.pixels[2 * 10 + 2]));
}

TEST(FilterConvolve, KernelEdgesAndAlpha)
{
    using lunasvg::EdgeMode;
    // One row: transparent, half-transparent red, opaque green, opaque blue.
    FilterImage row = Image(4, 1);
    row.pixels = {0, Argb(128, 128, 0, 0), Argb(255, 0, 255, 0), Argb(255, 0, 0, 255)};
    auto shift = [](EdgeMode mode) {
        // The kernel is turned round before it is laid on: a 1 on the right of 3 x 1 reads the pixel to the
        // left.
        lunasvg::ConvolveParams p;
        p.orderX = 3;
        p.orderY = 1;
        p.kernel = {0.f, 0.f, 1.f};
        p.targetX = 1;
        p.targetY = 0;
        p.edgeMode = mode;
        return p;
    };
    auto preserve = shift(EdgeMode::None);
    preserve.kernel = {0.f, 1.f, 0.f};
    preserve.bias = 0.5f;
    preserve.preserveAlpha = true;
    auto divided = shift(EdgeMode::None);
    divided.kernel = {0.f, 1.f, 0.f};
    divided.divisor = 2.f;
    struct Case {
        const char* name;
        lunasvg::ConvolveParams params;
        PixelRect area;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"none", shift(EdgeMode::None), PixelRect{1, 0, 3, 1},
         {0, 0, Argb(128, 128, 0, 0), Argb(255, 0, 255, 0)}},
        {"duplicate", shift(EdgeMode::Duplicate), PixelRect{1, 0, 3, 1},
         {0, Argb(128, 128, 0, 0), Argb(128, 128, 0, 0), Argb(255, 0, 255, 0)}},
        {"wrap", shift(EdgeMode::Wrap), PixelRect{1, 0, 3, 1},
         {0, Argb(255, 0, 0, 255), Argb(128, 128, 0, 0), Argb(255, 0, 255, 0)}},
        {"preserveAlpha with a bias works on straight colour", preserve, Whole(row),
         {0, Argb(128, 128, 64, 64), Argb(255, 128, 255, 128), Argb(255, 128, 128, 255)}},
        {"divisor", divided, Whole(row),
         {0, Argb(64, 64, 0, 0), Argb(128, 0, 128, 0), Argb(128, 0, 0, 128)}},
    };
    for (const Case& c : cases) {
        FilterImage out = Image(4, 1);
        lunasvg::ConvolveImage(row, out, c.params, c.area);
        for (int x = 0; x < 4; ++x) {
            for (int s : {0, 8, 16, 24})
                EXPECT_NEAR(Channel(out.pixels[x], s), Channel(c.expected[x], s), 1) << c.name << " at " << x;
        }
    }

    // A kernel beyond the cap, or of the wrong size, draws nothing.
    lunasvg::ConvolveParams huge;
    huge.orderX = huge.orderY = 10000;
    FilterImage out = Image(4, 1);
    lunasvg::ConvolveImage(row, out, huge, Whole(out));
    EXPECT_EQ(out.pixels, std::vector<uint32_t>(4, 0u));
}

TEST(FilterDisplacement, MovesByTheMapsStraightChannels)
{
    FilterImage source = Image(8, 1);
    for (int x = 0; x < 8; ++x)
        source.pixels[x] = Argb(255, 10 * x, 0, 0);
    // Red of 255 moves by +scale/2, 0 by -scale/2, a half-transparent 128 (straight 255) by +scale/2 too;
    // alpha selects itself.
    FilterImage map = Image(8, 1, Argb(255, 255, 0, 0));
    map.pixels[3] = Argb(255, 0, 0, 0);
    map.pixels[4] = Argb(128, 128, 0, 0);
    FilterImage out = Image(8, 1);
    lunasvg::DisplaceImage(source, map, out, 4.f, 0.f, 0, 3, Whole(out));
    EXPECT_EQ(Hex(out.pixels[0]), Hex(source.pixels[2]));
    EXPECT_EQ(Hex(out.pixels[3]), Hex(source.pixels[1]));
    EXPECT_EQ(Hex(out.pixels[4]), Hex(source.pixels[6]));
    EXPECT_EQ(out.pixels[7], 0u) << "beyond the area is transparent";
    // A scale of a billion reads nothing inside the picture.
    out = Image(8, 1);
    lunasvg::DisplaceImage(source, map, out, 1e9f, 1e9f, 0, 0, Whole(out));
    EXPECT_EQ(out.pixels[0], 0u);
}

// --- Whole drawings ------------------------------------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture Render(const std::string& svg, int width, int height)
{
    Picture picture;
    auto document = lunasvg::Document::loadFromData(svg);
    if (!document)
        return picture;
    const lunasvg::Bitmap bitmap = document->renderToBitmap(width, height, 0);
    picture.width = bitmap.width();
    picture.height = bitmap.height();
    for (int y = 0; y < bitmap.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(bitmap.data() + static_cast<size_t>(y) * bitmap.stride());
        picture.pixels.insert(picture.pixels.end(), row, row + bitmap.width());
    }
    return picture;
}

std::string Drawing(const std::string& defs, const std::string& filter, const std::string& shape = "")
{
    return "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>" + defs +
           (shape.empty() ? "<rect x='20' y='20' width='60' height='60' fill='#008000' filter='" + filter + "'/>"
                          : shape) +
           "</svg>";
}

TEST(FilterRendering, WhatAFilterDoesToItsElement)
{
    enum Outcome { Unfiltered, Hidden, Blurred };
    const std::string blur = "<filter id='f'><feGaussianBlur stdDeviation='3'/></filter>";
    struct Case {
        const char* name;
        std::string svg;
        Outcome outcome;
    } cases[] = {
        {"no filter", Drawing("", "none"), Unfiltered},
        {"blur", Drawing(blur, "url(#f)"), Blurred},
        {"missing reference", Drawing(blur, "url(#g)"), Hidden},
        {"reference to another element", Drawing("<linearGradient id='g'/>", "url(#g)"), Hidden},
        {"no primitives", Drawing("<filter id='f'/>", "url(#f)"), Hidden},
        {"negative region", Drawing("<filter id='f' width='-1'><feGaussianBlur stdDeviation='3'/></filter>", "url(#f)"),
         Hidden},
        {"primitive in error", Drawing("<filter id='f'><feConvolveMatrix kernelMatrix='1'/></filter>", "url(#f)"),
         Hidden},
        {"primitive in error after others",
         Drawing("<filter id='f'><feGaussianBlur stdDeviation='3'/><feConvolveMatrix kernelMatrix='1'/></filter>",
                 "url(#f)"),
         Hidden},
        {"lighting without a light source", Drawing("<filter id='f'><feDiffuseLighting/></filter>", "url(#f)"),
         Hidden},
        {"image of the filtered element itself",
         Drawing("", "", "<filter id='f'><feImage href='#r'/></filter><rect id='r' x='20' y='20' width='60' "
                         "height='60' fill='#008000' filter='url(#f)'/>"),
         Unfiltered},
        {"primitives of the filter it links to",
         Drawing("<filter id='h'><feGaussianBlur stdDeviation='3'/></filter><filter id='f' href='#h'/>", "url(#f)"),
         Blurred},
        {"shorthand", Drawing("", "blur(3px)"), Blurred},
        {"shorthand that does not parse", Drawing("", "blur(3px 2px)"), Unfiltered},
        {"missing reference in a list", Drawing(blur, "url(#g) blur(3px)"), Blurred},
        {"bounding box of no height",
         Drawing("<filter id='f'><feFlood flood-color='#008000'/></filter>", "",
                 "<g filter='url(#f)'><line x1='20' y1='50' x2='80' y2='50' stroke='#008000'/></g>"),
         Hidden},
    };
    for (const Case& c : cases) {
        const Picture picture = Render(c.svg, 100, 100);
        ASSERT_EQ(picture.width, 100) << c.name;
        const uint32_t centre = picture.at(50, 50), outside = picture.at(18, 50);
        switch (c.outcome) {
        case Unfiltered:
            EXPECT_EQ(Hex(centre), Hex(Argb(255, 0, 128, 0))) << c.name;
            EXPECT_EQ(outside, 0u) << c.name;
            break;
        case Hidden:
            EXPECT_EQ(centre, 0u) << c.name;
            break;
        case Blurred:
            EXPECT_EQ(Hex(centre), Hex(Argb(255, 0, 128, 0))) << c.name;
            EXPECT_GT(Channel(outside, 24), 0) << c.name;
            EXPECT_LT(Channel(outside, 24), 255) << c.name;
            break;
        }
    }
}

// A filter whose layer times its steps passes the budget of a rendering is left out; the element is drawn
// as it is, quickly.
TEST(FilterRendering, BeyondTheBudgetTheElementIsDrawnUnfiltered)
{
    auto chain = [](int steps) {
        std::string filter = "<filter id='f' filterUnits='userSpaceOnUse' x='0' y='0' width='1000' height='1000'>";
        for (int i = 0; i < steps; ++i)
            filter += "<feGaussianBlur stdDeviation='2'/>";
        return "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000'>" + filter +
               "</filter><rect x='100' y='100' width='800' height='800' fill='#008000' filter='url(#f)'/></svg>";
    };
    const Picture within = Render(chain(8), 1000, 1000);
    EXPECT_GT(Channel(within.at(98, 500), 24), 0) << "eight blurs over a million pixels are drawn";
    const auto start = std::chrono::steady_clock::now();
    const Picture beyond = Render(chain(100), 1000, 1000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(beyond.at(98, 500), 0u);
    EXPECT_EQ(Hex(beyond.at(500, 500)), Hex(Argb(255, 0, 128, 0)));
    EXPECT_LT(seconds, 2.0);
}

// A drawing rendered in horizontal bands, each the whole drawing moved up into a bitmap of the band's
// height, gives exactly the pixels of the whole rendering: the filters' layers come from the drawing, and
// a blur near a band's edge reads what lies beyond it. (The shapes are rectangles and a diamond, which the
// rasterizer itself draws the same in any band; curves and shallow edges it does not.)
TEST(FilterRendering, BandsGiveTheWholePicture)
{
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>"
        "<filter id='glow' x='-50%' y='-50%' width='200%' height='200%'>"
        "<feMorphology operator='dilate' radius='2' in='SourceAlpha'/><feGaussianBlur stdDeviation='6'/>"
        "<feOffset dx='3' dy='5' result='shadow'/><feFlood flood-color='#3060c0'/>"
        "<feComposite in2='shadow' operator='in'/><feMerge><feMergeNode/><feMergeNode in='SourceGraphic'/>"
        "</feMerge></filter>"
        "<filter id='soft'><feGaussianBlur stdDeviation='1.5'/><feColorMatrix type='hueRotate' values='40'/></filter>"
        "<rect x='30' y='25' width='140' height='60' fill='#e08020' filter='url(#glow)'/>"
        "<polygon points='100,100 140,140 100,180 60,140' fill='#20a060' filter='url(#soft)'/>"
        "<g style='mix-blend-mode:multiply'><rect x='60.5' y='60.25' width='80' height='100' fill='#c0c0ff'/></g>"
        "<rect x='10' y='150' width='50' height='12.5' filter='drop-shadow(2px 3px 2px #800)'/>"
        "</svg>";
    auto document = lunasvg::Document::loadFromData(svg);
    ASSERT_TRUE(document);
    const int size = 400;
    const lunasvg::Matrix scale(2, 0, 0, 2, 0, 0);
    lunasvg::Bitmap whole(size, size);
    whole.clear(0);
    document->render(whole, scale);
    for (int bandHeight : {37, 64, 100}) {
        for (int top = 0; top < size; top += bandHeight) {
            const int height = std::min(bandHeight, size - top);
            lunasvg::Bitmap band(size, height);
            band.clear(0);
            document->render(band, lunasvg::Matrix(2, 0, 0, 2, 0, static_cast<float>(-top)));
            for (int y = 0; y < height; ++y) {
                ASSERT_EQ(0, std::memcmp(band.data() + static_cast<size_t>(y) * band.stride(),
                                         whole.data() + static_cast<size_t>(top + y) * whole.stride(),
                                         static_cast<size_t>(size) * 4))
                    << "band of " << bandHeight << " at " << top << ", row " << y;
            }
        }
    }
}

// --- Blend modes in drawings -------------------------------------------------------------------------------

TEST(BlendModeRendering, BackdropIsolationAndClips)
{
    const std::string backdrop = "<rect width='100' height='100' fill='#ffff00'/>";
    const std::string top = "<rect x='25' y='25' width='50' height='50' fill='#00ffff' ";
    struct Case {
        const char* name;
        std::string content;
        uint32_t inside;
        uint32_t clippedAway;
    } cases[] = {
        {"multiply", top + "style='mix-blend-mode:multiply'/>", Argb(255, 0, 255, 0), Argb(255, 0, 255, 0)},
        {"attribute alone", top + "mix-blend-mode='multiply'/>", Argb(255, 0, 255, 255), Argb(255, 0, 255, 255)},
        {"inside an isolated group", "<g style='isolation:isolate'>" + top + "style='mix-blend-mode:multiply'/></g>",
         Argb(255, 0, 255, 255), Argb(255, 0, 255, 255)},
        {"inside a plain group", "<g>" + top + "style='mix-blend-mode:multiply'/></g>", Argb(255, 0, 255, 0),
         Argb(255, 0, 255, 0)},
        {"inside a clipped group",
         "<clipPath id='c'><rect width='50' height='100'/></clipPath><g clip-path='url(#c)'>" + top +
             "style='mix-blend-mode:multiply'/></g>",
         Argb(255, 0, 255, 0), Argb(255, 255, 255, 0)},
    };
    for (const Case& c : cases) {
        const Picture picture = Render("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>" + backdrop +
                                           c.content + "</svg>",
                                       100, 100);
        ASSERT_EQ(picture.width, 100) << c.name;
        EXPECT_EQ(Hex(picture.at(40, 50)), Hex(c.inside)) << c.name;
        EXPECT_EQ(Hex(picture.at(60, 50)), Hex(c.clippedAway)) << c.name;
        EXPECT_EQ(Hex(picture.at(10, 10)), Hex(Argb(255, 255, 255, 0))) << c.name;
    }
}

// Blend modes take layers the size of their elements from the same budget; beyond it an element is drawn
// as if it had no blend mode.
TEST(BlendModeRendering, BeyondTheBudgetBlendsAreNormal)
{
    auto layers = [](int count) {
        std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000'>"
                          "<rect width='1000' height='1000' fill='#ffff00'/>";
        for (int i = 0; i < count; ++i)
            svg += "<rect width='1000' height='1000' fill='#ffffff' style='mix-blend-mode:multiply'/>";
        return svg + "<rect width='1000' height='1000' fill='#00ffff' style='mix-blend-mode:multiply'/></svg>";
    };
    EXPECT_EQ(Hex(Render(layers(8), 1000, 1000).at(500, 500)), Hex(Argb(255, 0, 255, 0)));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Hex(Render(layers(80), 1000, 1000).at(500, 500)), Hex(Argb(255, 0, 255, 255)));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

} // namespace
