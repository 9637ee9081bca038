// Compositing straight RGBA pixels into the 24-bit display buffer.
#include "render/composite.h"

#include <gtest/gtest.h>

#include <array>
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
