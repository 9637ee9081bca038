// Pictures rendered in bands on several threads against the same pictures rendered whole: byte for
// byte, for the features that draw through layers, tiles, glyphs and images.
#include "render/band_threads.h"
#include "render/bands.h"
#include "render/large_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kPng3x2[] = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAYAAACddGYaAAAAH0lEQVR4nGNgYDjx/7/"
                           "GiQaGgBP/Gf4DOQxAzn8gBwCjBw2aFAr5rAAAAABJRU5ErkJggg==";

// Every feature of the library that keeps state between elements or draws through a canvas of its
// own: curves at shallow angles, text, a pattern, a mask, a clip path, group opacity, <use>,
// markers, an embedded image smoothed and scaled, an SVG image (a document of its own), a filter
// that reads beyond a band's edge, a blend mode, gradients, dashes.
std::string FeatureDrawing()
{
    return std::string(
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="97" height="61" viewBox="0 0 97 61">
<defs>
  <linearGradient id="g" x2="0.3" y2="1"><stop offset="0" stop-color="#f40"/><stop offset="1" stop-color="#04f" stop-opacity="0.4"/></linearGradient>
  <radialGradient id="r" fx="0.3"><stop offset="0" stop-color="#fff"/><stop offset="1" stop-color="#080"/></radialGradient>
  <pattern id="p" width="7.3" height="5.1" patternUnits="userSpaceOnUse" patternTransform="rotate(17)"><circle cx="3" cy="2.5" r="2.2" fill="url(#r)"/></pattern>
  <mask id="m"><rect width="97" height="61" fill="#fff"/><circle cx="48" cy="30" r="17" fill="#333"/></mask>
  <clipPath id="c"><path d="M3 3Q90 0 80 58T5 40Z"/></clipPath>
  <marker id="k" markerWidth="6" markerHeight="6" refX="3" refY="3" orient="auto"><path d="M0 0L6 3L0 6z" fill="#909"/></marker>
  <g id="u"><ellipse rx="6.3" ry="2.9" fill="url(#g)" stroke="#000" stroke-width="0.7" stroke-dasharray="1.3 0.9"/></g>
</defs>
<rect x="1.3" y="0.7" width="94" height="59.2" fill="url(#p)" mask="url(#m)"/>
<g opacity="0.55" clip-path="url(#c)"><rect width="97" height="61" fill="url(#g)"/><path d="M0 61C30 -20 60 80 97 0" stroke="#222" stroke-width="3.1" fill="none"/></g>
<use xlink:href="#u" x="20.4" y="47.7"/><use xlink:href="#u" x="71.1" y="12.2" transform="rotate(9 71 12)"/>
<polyline points="8,9 30,21 41,6 60,19" fill="none" stroke="#0a0" stroke-width="1.2" marker-mid="url(#k)" marker-end="url(#k)"/>
<text x="6" y="38" font-family="sans-serif" font-size="15.3" fill="#111" stroke="#f80" stroke-width="0.4" transform="skewX(-8)">Band Ag</text>
<filter id="b" x="-0.5" y="-0.5" width="2" height="2"><feGaussianBlur stdDeviation="2.3"/><feOffset dx="1.5" dy="2"/></filter><circle cx="30" cy="14" r="9" fill="#a50" filter="url(#b)"/><rect x="40" y="20" width="30" height="25" fill="#39f" style="mix-blend-mode:multiply"/><image x="2" y="44" width="31" height="16" href="data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHdpZHRoPSIyMCIgaGVpZ2h0PSIxMiI+PGcgb3BhY2l0eT0iMC43Ij48Y2lyY2xlIGN4PSI4IiBjeT0iNiIgcj0iNSIgZmlsbD0iI2MwYyIvPjxyZWN0IHg9IjkiIHk9IjIiIHdpZHRoPSI5IiBoZWlnaHQ9IjgiIGZpbGw9IiMwY2MiLz48L2c+PC9zdmc+"/>
<image x="60.2" y="33.1" width="31.7" height="21.3" preserveAspectRatio="none" xlink:href=")svg") +
           kPng3x2 + R"svg("/>
</svg>)svg";
}

std::unique_ptr<lunasvg::Document> Load(const std::string& text)
{
    return lunasvg::Document::loadFromData(text);
}

bool SameBytes(const lunasvg::Bitmap& a, const lunasvg::Bitmap& b)
{
    return !a.isNull() && !b.isNull() && a.width() == b.width() && a.height() == b.height() &&
           a.stride() == b.stride() &&
           std::memcmp(a.data(), b.data(), static_cast<size_t>(a.stride()) * a.height()) == 0;
}

TEST(Bands, PlanCutsOnlyLargePicturesOnSeveralThreads)
{
    struct Case {
        int width, height, threads;
        BandPlan plan;
    } cases[] = {
        {4000, 3000, 1, {1, 3000}}, // one thread: the caller alone
        {511, 512, 8, {1, 512}},    // below kBandMinPixels
        {512, 512, 2, {2, 256}},    // a band a thread
        {1000, 997, 3, {3, 333}},   // the last band shorter
        {300000, 3, 8, {3, 1}},     // never thinner than a row
    };
    for (const Case& c : cases) {
        const BandPlan plan = PlanBands(c.width, c.height, c.threads);
        EXPECT_EQ(plan.count, c.plan.count) << c.width << "x" << c.height << " on " << c.threads;
        EXPECT_EQ(plan.rows, c.plan.rows) << c.width << "x" << c.height << " on " << c.threads;
    }
}

// The bar is the whole render's bytes: a band drawn through a translated matrix, or with its
// outlines clipped to the band, differs in the rows along every shallow edge.
TEST(Bands, BandedRenderIsTheWholeRenderByteForByte)
{
    const std::unique_ptr<lunasvg::Document> document = Load(FeatureDrawing());
    ASSERT_TRUE(document);
    BandThreads threads = BandThreadsFor();
    threads.count = 3;
    struct Size {
        int width, height;
        uint32_t background;
    } sizes[] = {{97, 61, 0}, {311, 196, 0}, {1023, 645, 0xFFFFFFFF}};
    for (const Size& size : sizes) {
        const lunasvg::Bitmap whole = document->renderToBitmap(size.width, size.height, size.background);
        ASSERT_FALSE(whole.isNull());
        for (int rows : {1, 7, 37, 64, 200}) {
            const BandPlan plan = {(size.height + rows - 1) / rows, rows};
            const lunasvg::Bitmap banded =
                RenderInBands(*document, size.width, size.height, size.background, plan, threads);
            EXPECT_TRUE(SameBytes(whole, banded)) << size.width << "x" << size.height << " in bands of " << rows;
        }
    }
}

// A slice of rows rendered on its own, as a print band is, against the same rows of the whole
// render: a slice is the picture moved up, so a pixel may differ by a rounding of its coverage, and
// no more; one row a slice shows what the slices' edges do (without margins, the clip path's
// group, which lies wholly below the first rows, was drawn at their left end, and the seams
// differed by up to 17). A blur reaches across the seams.
TEST(Bands, RowsOfAPictureAreItsRowsUpToRounding)
{
    const std::unique_ptr<lunasvg::Document> document = Load(FeatureDrawing());
    ASSERT_TRUE(document);
    BandThreads threads = BandThreadsFor();
    threads.count = 3;
    constexpr int kWidth = 1023, kHeight = 645;
    const lunasvg::Bitmap whole = document->renderToBitmap(kWidth, kHeight, 0);
    ASSERT_FALSE(whole.isNull());
    for (int rows : {1, 5, 37, 200, kHeight}) {
        int largest = 0;
        int64_t differing = 0;
        for (int top = 0; top < kHeight; top += rows) {
            const int count = std::min(rows, kHeight - top);
            const lunasvg::Bitmap slice = RenderPictureRows(*document, kWidth, kHeight, top, count, 0, threads);
            ASSERT_FALSE(slice.isNull()) << "rows " << top << " to " << top + count;
            ASSERT_EQ(slice.height(), count + 2 * kSliceMargin);
            for (int y = 0; y < count; ++y) {
                const uint8_t* ours = slice.data() + static_cast<size_t>(y + kSliceMargin) * slice.stride();
                const uint8_t* theirs = whole.data() + static_cast<size_t>(top + y) * whole.stride();
                for (int i = 0; i < kWidth * 4; ++i) {
                    const int difference = std::abs(ours[i] - theirs[i]);
                    largest = std::max(largest, difference);
                    differing += difference != 0;
                }
            }
        }
        EXPECT_LE(largest, 4) << "slices of " << rows << " rows";
        EXPECT_LE(differing, int64_t(kWidth) * kHeight * 4 / 100) << "slices of " << rows << " rows";
        if (rows == kHeight) {
            EXPECT_EQ(differing, 0) << "one slice is the whole render";
        }
    }
    // Rows outside the picture give none.
    EXPECT_TRUE(RenderPictureRows(*document, kWidth, kHeight, 640, 6, 0, threads).isNull());
    EXPECT_TRUE(RenderPictureRows(*document, kWidth, kHeight, -1, 6, 0, threads).isNull());
    EXPECT_TRUE(RenderPictureRows(*document, kWidth, kHeight, 0, 0, 0, threads).isNull());
}

// A drawing nested as deep as lunasvg allows renders its bands on threads with room for it.
TEST(Bands, DeepDrawingRendersOnRenderStacks)
{
    constexpr int kDepth = LUNASVG_MAX_NESTING - 4;
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='600' height='500'>";
    for (int i = 0; i < kDepth; ++i)
        text += "<g transform='translate(0.01)'>";
    text += "<circle cx='300' cy='250' r='240' fill='#369'/>";
    for (int i = 0; i < kDepth; ++i)
        text += "</g>";
    text += "</svg>";
    lunasvg::Bitmap whole, banded;
    struct Work {
        const std::string* text;
        lunasvg::Bitmap* whole;
        lunasvg::Bitmap* banded;
        void operator()()
        {
            const std::unique_ptr<lunasvg::Document> document = Load(*text);
            if (!document)
                return;
            *whole = document->renderToBitmap(600, 500, 0);
            *banded = RenderInBands(*document, 600, 500, 0, {5, 100}, BandThreadsFor());
        }
    } work = {&text, &whole, &banded};
    ASSERT_TRUE(RunOnLargeStack(work));
    EXPECT_TRUE(SameBytes(whole, banded));
}

// A thread that cannot start fails the render as a render without memory does: no picture.
TEST(Bands, ThreadThatCannotStartGivesNoPicture)
{
    const std::unique_ptr<lunasvg::Document> document = Load(FeatureDrawing());
    ASSERT_TRUE(document);
    BandThreads threads;
    threads.count = 2;
    threads.run = [](int, void (*body)(void*), void* context) {
        body(context);
        return false;
    };
    EXPECT_TRUE(RenderInBands(*document, 600, 400, 0, {4, 100}, threads).isNull());
}

} // namespace
