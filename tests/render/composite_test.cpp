// Compositing straight RGBA pixels into the 24-bit display buffer.
#include "render/composite.h"
#include "support/composite_straight.h"

#include <gtest/gtest.h>
#include <lunasvg.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Composites one pixel placed at (x, y) of an otherwise transparent picture.
Rgb CompositeOne(std::array<uint8_t, 4> rgba, int x, int y, uint32_t background, bool checkerboard, bool dark)
{
    const int width = x + 1, height = y + 1;
    std::vector<uint8_t> src(static_cast<size_t>(width) * height * 4, 0);
    std::copy(rgba.begin(), rgba.end(), src.begin() + (static_cast<size_t>(y) * width + x) * 4);
    const size_t stride = DisplayRowStride(width);
    std::vector<uint8_t> dst(stride * height, 0);
    CompositeToDisplay(src.data(), static_cast<size_t>(width) * 4, dst.data(), stride, width, height, background,
                       checkerboard, dark);
    const uint8_t* p = &dst[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
    return {p[2], p[1], p[0]};
}

struct BlendCase {
    const char* name;
    std::array<uint8_t, 4> rgba;
    int x, y;
    uint32_t background;
    bool checkerboard, dark;
    Rgb expected;
};

class CompositeTest : public testing::TestWithParam<BlendCase> {};

TEST_P(CompositeTest, BlendsOverBackground)
{
    const BlendCase& c = GetParam();
    EXPECT_EQ(CompositeOne(c.rgba, c.x, c.y, c.background, c.checkerboard, c.dark), c.expected) << c.name;
}

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kDarkBackground = 0x242424;

INSTANTIATE_TEST_SUITE_P(
    Cases, CompositeTest,
    testing::Values(
        BlendCase{"half red over white", {255, 0, 0, 128}, 0, 0, kWhite, false, false, {255, 127, 127}},
        BlendCase{"half red over odd light cell", {255, 0, 0, 128}, 8, 0, kWhite, true, false, {223, 95, 95}},
        BlendCase{"half red over odd dark cell", {255, 0, 0, 128}, 0, 8, kWhite, true, true, {163, 35, 35}},
        BlendCase{"opaque keeps its colour", {12, 34, 56, 255}, 8, 0, kWhite, true, false, {12, 34, 56}},
        BlendCase{"transparent takes the colour", {0, 0, 0, 0}, 0, 0, 0x00563412, false, false, {0x12, 0x34, 0x56}},
        BlendCase{"dark background", {0, 0, 0, 0}, 3, 3, kDarkBackground, false, true, {0x24, 0x24, 0x24}},
        // Cells are 8 x 8, counted from the top-left pixel, which lies in an even cell.
        BlendCase{"(0,0) even light", {0, 0, 0, 0}, 0, 0, kWhite, true, false, {255, 255, 255}},
        BlendCase{"(7,7) even light", {0, 0, 0, 0}, 7, 7, kWhite, true, false, {255, 255, 255}},
        BlendCase{"(8,0) odd light", {0, 0, 0, 0}, 8, 0, kWhite, true, false, {192, 192, 192}},
        BlendCase{"(0,8) odd light", {0, 0, 0, 0}, 0, 8, kWhite, true, false, {192, 192, 192}},
        BlendCase{"(8,8) even light", {0, 0, 0, 0}, 8, 8, kWhite, true, false, {255, 255, 255}},
        BlendCase{"(0,0) even dark", {0, 0, 0, 0}, 0, 0, kWhite, true, true, {112, 112, 112}},
        BlendCase{"(15,0) odd dark", {0, 0, 0, 0}, 15, 0, kWhite, true, true, {72, 72, 72}},
        // The dark flag only selects checker greys; a plain background ignores it.
        BlendCase{"dark flag without checker", {0, 0, 0, 0}, 8, 0, kWhite, false, true, {255, 255, 255}}));

// The plain formula, one pixel at a time, as the display must show it. Premultiplied pixels are first
// straightened by lunasvg's own Bitmap::convertToRGBA, as the rasterizer used to do before compositing.
std::vector<uint8_t> ReferenceComposite(std::vector<uint8_t> src, size_t srcStride, size_t dstStride, int width,
                                        int height, uint32_t background, bool checkerboard, bool dark, int cell,
                                        bool premultiplied)
{
    if (premultiplied)
        lunasvg::Bitmap(src.data(), width, height, static_cast<int>(srcStride)).convertToRGBA();
    std::vector<uint8_t> dst(dstStride * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = &src[y * srcStride + x * 4];
            uint8_t* d = &dst[y * dstStride + x * 3];
            const unsigned a = s[3];
            unsigned under[3] = {background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF};
            if (checkerboard && a < 255)
                under[0] = under[1] = under[2] = CheckerGrey(x, y, dark, cell);
            for (int c = 0; c < 3; ++c)
                d[2 - c] = static_cast<uint8_t>((s[c] * a + under[c] * (255 - a)) / 255);
        }
    return dst;
}

using CompositeFunction = void (*)(const uint8_t*, size_t, uint8_t*, size_t, int, int, uint32_t, bool, bool, int);

struct CompositorPath {
    const char* name;
    CompositeFunction composite;
    bool premultiplied;
};

const CompositorPath kPaths[] = {
    {"CompositeToDisplay", CompositeToDisplay, false},
    {"CompositeToDisplayScalar", CompositeToDisplayScalar, false},
    {"CompositePremultipliedToDisplay", CompositePremultipliedToDisplay, true},
    {"CompositePremultipliedToDisplayScalar", CompositePremultipliedToDisplayScalar, true},
};

struct Underlay {
    const char* name;
    uint32_t background;
    bool checkerboard, dark;
    int cell;
};

// White and the dark theme's grey, a colour whose channels all differ, and both checker palettes
// with cells of 8 pixels, of the sides other screens scale them to (12 at 150 %, 16 at 200 %, 10 at
// 125 %), of sides that share no factor with a 16-pixel step (1, 31), and of one beyond the largest
// side drawn (40, drawn as 32).
const Underlay kUnderlays[] = {{"white", 0xFFFFFF, false, false, 8},
                               {"dark grey", 0x242424, false, true, 8},
                               {"odd colour", 0x1F80E3, false, false, 8},
                               {"light checker", 0xFFFFFF, true, false, 8},
                               {"dark checker", 0x242424, true, true, 8},
                               {"light checker of 12", 0xFFFFFF, true, false, 12},
                               {"dark checker of 16", 0x242424, true, true, 16},
                               {"light checker of 10", 0xFFFFFF, true, false, 10},
                               {"dark checker of 1", 0x242424, true, true, 1},
                               {"light checker of 31", 0xFFFFFF, true, false, 31},
                               {"dark checker of 40", 0x242424, true, true, 40}};

// Index of the first byte where two display buffers differ, as "row y pixel x channel c", or "".
std::string FirstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, size_t stride)
{
    for (size_t i = 0; i < want.size(); ++i)
        if (got[i] != want[i])
            return "row " + std::to_string(i / stride) + " byte " + std::to_string(i % stride) + ": got " +
                   std::to_string(got[i]) + ", want " + std::to_string(want[i]);
    return "";
}

// Every (source, alpha) pair: the source value runs along the row and the alpha down the column.
// Each row is offset by 0 or 8 pixels so that every pair also lands in a cell of each parity, and 264
// pixels a row leave a tail behind the last whole SIMD step. A second picture scales every colour into
// its alpha, c = value * a / 255, which reaches every colour from 0 to a: the premultiplied pixels
// lunasvg renders. In the first, pairs with colour above alpha, which it never renders, are held to
// what its conversion makes of them.
TEST(Compositing, MatchesFormulaForEverySourceAndAlpha)
{
    const struct {
        int offset;
        bool withinAlpha;
    } pictures[] = {{0, false}, {8, false}, {0, true}, {8, true}};
    for (const auto& picture : pictures) {
        const int offset = picture.offset;
        const bool withinAlpha = picture.withinAlpha;
        const int width = 264, height = 256;
        const size_t srcStride = static_cast<size_t>(width) * 4;
        std::vector<uint8_t> src(srcStride * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int value = (x - offset) & 0xFF;
                const int channels[3] = {value, 255 - value, value ^ 0x5A};
                uint8_t* p = &src[y * srcStride + x * 4];
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<uint8_t>(withinAlpha ? channels[c] * y / 255 : channels[c]);
                p[3] = static_cast<uint8_t>(y);
            }
        const size_t stride = DisplayRowStride(width);
        for (const Underlay& u : kUnderlays) {
            for (const CompositorPath& path : kPaths) {
                const std::vector<uint8_t> want = ReferenceComposite(src, srcStride, stride, width, height,
                                                                     u.background, u.checkerboard, u.dark, u.cell,
                                                                     path.premultiplied);
                std::vector<uint8_t> got(stride * height, 0);
                path.composite(src.data(), srcStride, got.data(), stride, width, height, u.background,
                               u.checkerboard, u.dark, u.cell);
                EXPECT_EQ(FirstDifference(got, want, stride), "")
                    << path.name << " over " << u.name << ", offset " << offset << (withinAlpha ? ", c <= a" : "");
            }
        }
    }
}

// Rows of runs: transparent, opaque, random alpha, and alpha next to the ends (1 and 254), each run of
// 1 to 40 pixels so that some span whole SIMD steps and some break them. Widths 1 to 17 and a few
// longer ones; rows lie further apart than needed on both sides, and the display's spare bytes and
// the bytes after the last row must keep what they held.
TEST(Compositing, MatchesFormulaOnRunsAndOddWidthsAndKeepsPadding)
{
    std::mt19937 random(2024);
    std::vector<int> widths;
    for (int w = 1; w <= 17; ++w)
        widths.push_back(w);
    for (int w : {31, 32, 33, 48, 100, 257})
        widths.push_back(w);
    const int height = 19;
    for (int width : widths) {
        const size_t srcStride = static_cast<size_t>(width) * 4 + 12;
        std::vector<uint8_t> src(srcStride * height);
        for (uint8_t& byte : src)
            byte = static_cast<uint8_t>(random());
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width;) {
                const int kind = static_cast<int>(random() % 4);
                const int length = 1 + static_cast<int>(random() % 40);
                for (int end = std::min(width, x + length); x < end; ++x) {
                    uint8_t& alpha = src[y * srcStride + x * 4 + 3];
                    if (kind == 0)
                        alpha = 0;
                    else if (kind == 1)
                        alpha = 255;
                    else if (kind == 3)
                        alpha = random() % 2 ? 1 : 254;
                }
            }
        }
        const size_t stride = DisplayRowStride(width) + 5;
        for (const Underlay& u : kUnderlays) {
            for (const CompositorPath& path : kPaths) {
                std::vector<uint8_t> want = ReferenceComposite(src, srcStride, stride, width, height, u.background,
                                                               u.checkerboard, u.dark, u.cell, path.premultiplied);
                want.resize(want.size() + 16);
                for (size_t i = 0; i < want.size(); ++i)
                    if (i >= stride * height || i % stride >= static_cast<size_t>(width) * 3)
                        want[i] = 0xAB;
                std::vector<uint8_t> got(want.size(), 0xAB);
                path.composite(src.data(), srcStride, got.data(), stride, width, height, u.background,
                               u.checkerboard, u.dark, u.cell);
                EXPECT_EQ(FirstDifference(got, want, stride), "")
                    << path.name << " over " << u.name << ", width " << width;
            }
        }
    }
}

TEST(DisplayRowStride, RoundsThreeBytesPerPixelUpToFour)
{
    EXPECT_EQ(DisplayRowStride(1), 4u);
    EXPECT_EQ(DisplayRowStride(4), 12u);
    EXPECT_EQ(DisplayRowStride(5), 16u);
    EXPECT_EQ(DisplayRowStride(100), 300u);
    EXPECT_EQ(DisplayRowStride(8192), 24576u);
}

TEST(CompositeToDisplay, LeavesRowPaddingAndForeignRowsAlone)
{
    // Five pixels a row: 15 bytes of pixels and one byte of padding per row.
    const int width = 5, height = 3;
    std::vector<uint8_t> src(static_cast<size_t>(width) * height * 4, 0);
    const size_t stride = DisplayRowStride(width);
    std::vector<uint8_t> dst(stride * height + 7, 0xAB);
    CompositeToDisplay(src.data(), static_cast<size_t>(width) * 4, dst.data(), stride, width, height, 0x000000,
                       false, false);
    for (int y = 0; y < height; ++y) {
        for (size_t i = 0; i < 15; ++i)
            EXPECT_EQ(dst[y * stride + i], 0) << "row " << y << " byte " << i;
        EXPECT_EQ(dst[y * stride + 15], 0xAB) << "padding of row " << y;
    }
    for (size_t i = stride * height; i < dst.size(); ++i)
        EXPECT_EQ(dst[i], 0xAB);
}

TEST(CompositeToDisplay, ReadsSourceRowsByStride)
{
    // A source with 8 spare bytes per row: only the first width pixels of each row count.
    const int width = 2, height = 2;
    const size_t srcStride = width * 4 + 8;
    std::vector<uint8_t> src(srcStride * height, 0x77);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &src[y * srcStride + x * 4];
            p[0] = static_cast<uint8_t>(10 * (y * width + x) + 1);
            p[1] = 0;
            p[2] = 0;
            p[3] = 255;
        }
    const size_t stride = DisplayRowStride(width);
    std::vector<uint8_t> dst(stride * height, 0);
    CompositeToDisplay(src.data(), srcStride, dst.data(), stride, width, height, 0, false, false);
    EXPECT_EQ(dst[2], 1);
    EXPECT_EQ(dst[5], 11);
    EXPECT_EQ(dst[stride + 2], 21);
    EXPECT_EQ(dst[stride + 5], 31);
}

} // namespace
