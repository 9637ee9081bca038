// Renders that are no longer wanted: whatever kind of work a drawing spends its time in, a render
// whose cancel flag goes up stops soon after, gives no picture and gives its memory back; a flag that
// stays down changes no pixel.
#include "render/band_threads.h"
#include "render/bands.h"
#include "render/cancel.h"
#include "render/raster.h"
#include "render/source.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <lunasvg.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Each drawing is 64 x 64 units and puts nearly all of its work into one element, so that only the
// checks inside that element's work can stop it early. Rendered at side x side, each takes about a
// second or more here; filters and blend layers cannot take much more within the budget of effect
// pixels a rendering has.
struct HeavyCase {
    const char* name;
    std::string svg;
    int side;
};

std::ostream& operator<<(std::ostream& out, const HeavyCase& c)
{
    return out << c.name;
}

std::string Unit(const std::string& body)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>" + body + "</svg>";
}

// One rectangle through a chain of blurs: the filter's passes.
std::string FilterChain(int steps)
{
    std::string filter = "<filter id='f' x='0' y='0' width='1' height='1'>";
    for (int i = 0; i < steps; ++i)
        filter += "<feGaussianBlur stdDeviation='" + std::to_string(1 + i % 3) + "'/>";
    return Unit(filter + "</filter><rect width='64' height='64' fill='#f80' filter='url(#f)'/>");
}

// A group blended into what lies below it over the whole picture: the rows of the layer's mix.
std::string BlendLayer()
{
    return Unit("<rect width='64' height='64' fill='#28f'/><g style='mix-blend-mode:luminosity'><rect width='64' "
                "height='64' fill='#c41' fill-opacity='0.7'/></g>");
}

// One text element of glyphs each nearly as large as the picture: the text's fragments.
std::string BigGlyphs(int count)
{
    std::string x;
    for (int i = 0; i < count; ++i)
        x += std::to_string(i % 7) + " ";
    return Unit("<text x='" + x + "' y='56' font-family='sans-serif' font-size='72' fill='#205' fill-opacity='0.5'>" +
                std::string(static_cast<size_t>(count), 'W') + "</text>");
}

// One path of many large overlapping circles: the rasterizer's rows and the spans it blends.
std::string OnePath(int circles)
{
    std::string d;
    for (int i = 0; i < circles; ++i) {
        const int cx = i * 37 % 64, cy = i * 23 % 64, r = 12 + i % 20;
        const std::string radii = std::to_string(r) + " " + std::to_string(r) + " 0 1 0 ";
        d += "M" + std::to_string(cx - r) + " " + std::to_string(cy) + "a" + radii + std::to_string(2 * r) + " 0a" +
             radii + std::to_string(-2 * r) + " 0z";
    }
    return Unit("<path fill-rule='evenodd' fill='#0a4' d='" + d + "'/>");
}

const HeavyCase kHeavyCases[] = {
    // 15 steps over 2048 x 2048 is the whole budget of effect pixels.
    {"filter", FilterChain(15), 2048},
    {"blend_layer", BlendLayer(), 4096},
    {"text", BigGlyphs(50), 4096},
    {"path", OnePath(200), 4096},
};

double CommittedBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.PagefileUsage);
}

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs render on this thread under a flag that another thread raises raiseAfterMs after the start;
// returns how long after the raise the render returned.
template <typename Render>
double RenderRaisedMidway(double raiseAfterMs, Render render)
{
    CancelFlag flag;
    const CancelScope scope(&flag);
    Clock::time_point raised;
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(raiseAfterMs));
        raised = Clock::now();
        flag.Raise();
    });
    render();
    const Clock::time_point ended = Clock::now();
    raiser.join();
    return std::chrono::duration<double, std::milli>(ended - raised).count();
}

class CancelHeavy : public testing::TestWithParam<HeavyCase> {};

// The whole render is timed first: the flag goes up a quarter of the way in, and the render must
// end within another quarter (its goal is some tens of milliseconds, which the benchmark measures;
// the ratio keeps a loaded machine from failing the test, and a check that is missing leaves three
// quarters of the work to run).
TEST_P(CancelHeavy, StopsSoonGivesNothingAndGivesItsMemoryBack)
{
    const HeavyCase& heavy = GetParam();
    const auto document = lunasvg::Document::loadFromData(heavy.svg);
    ASSERT_TRUE(document);
    Clock::time_point start = Clock::now();
    ASSERT_FALSE(document->renderToBitmap(heavy.side, heavy.side).isNull());
    const double wholeMs = MillisecondsSince(start);

    const double before = CommittedBytes();
    lunasvg::Bitmap bitmap;
    const double lateMs = RenderRaisedMidway(wholeMs / 4, [&] {
        try {
            bitmap = document->renderToBitmap(heavy.side, heavy.side);
        } catch (...) {
            // Where the library finds the flag up it throws.
        }
    });
    EXPECT_TRUE(bitmap.isNull());
    EXPECT_LT(lateMs, wholeMs / 4) << "the whole render took " << wholeMs << " ms";
    bitmap = lunasvg::Bitmap();
    EXPECT_LT(CommittedBytes(), before + 16.0 * (1 << 20));
}

// The same drawing with a flag that stays down, or with none, is the same picture.
TEST_P(CancelHeavy, FlagDownChangesNoPixel)
{
    const auto document = lunasvg::Document::loadFromData(GetParam().svg);
    ASSERT_TRUE(document);
    const lunasvg::Bitmap alone = document->renderToBitmap(160, 160);
    CancelFlag flag;
    const CancelScope scope(&flag);
    const lunasvg::Bitmap watched = document->renderToBitmap(160, 160);
    ASSERT_FALSE(alone.isNull());
    ASSERT_FALSE(watched.isNull());
    EXPECT_EQ(0, std::memcmp(alone.data(), watched.data(), static_cast<size_t>(alone.stride()) * alone.height()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CancelHeavy, testing::ValuesIn(kHeavyCases),
                         [](const testing::TestParamInfo<HeavyCase>& info) { return std::string(info.param.name); });

// The viewer's whole path at a size it renders in bands on every processor, of a drawing that would
// take minutes: the band threads and the thread a render moves to poll the flag of the thread that
// asked for it, and the compositor stops too.
TEST(Cancel, BandedRenderOfTheViewerStops)
{
    const std::string svg = SlowDrawing(4096, 1500);
    const double before = CommittedBytes();
    HBITMAP bitmap = nullptr;
    const double lateMs = RenderRaisedMidway(300, [&] {
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[svg.size()]);
        std::memcpy(bytes.get(), svg.data(), svg.size());
        int width = 0, height = 0;
        bitmap = RenderTextToDisplayBitmap(std::move(bytes), static_cast<uint32_t>(svg.size()), nullptr, 4096, 4096,
                                           DisplayOptions(), &width, &height);
    });
    EXPECT_FALSE(bitmap);
    if (bitmap)
        DeleteObject(bitmap);
    EXPECT_LT(lateMs, 1000.0);
    EXPECT_LT(CommittedBytes(), before + 16.0 * (1 << 20));
}

// A flag already up: the parse stops too, and the document is not loaded.
TEST(Cancel, ParseUnderARaisedFlagLoadsNothing)
{
    CancelFlag flag;
    flag.Raise();
    const CancelScope scope(&flag);
    const std::string svg = Unit("<g><rect width='4' height='4'/></g>");
    EXPECT_FALSE(ParseSource(reinterpret_cast<const uint8_t*>(svg.data()), static_cast<uint32_t>(svg.size())));
}

} // namespace
