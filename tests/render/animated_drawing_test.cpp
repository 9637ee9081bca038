// Whole animated drawings set to fixed moments and rendered: SMIL elements and CSS animations
// reach the document, the still, and the bounds on what a file can ask for.
#include "render/animated_drawing.h"
#include "render/drawing.h"

#include <lunasvg.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Hands the text's bytes and length to ParseAnimatedDrawing. A null result means the text was not
// accepted, as the last test expects for truncated markup.
std::unique_ptr<AnimatedDrawing> Parse(const std::string& text)
{
    return ParseAnimatedDrawing(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}

// The root is always 100 x 100 and declares the xlink namespace, so cases using xlink:href parse.
// head comes before body, which lets a <style> precede the elements it targets.
std::string Svg(const std::string& body, const std::string& head = "")
{
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='100' "
           "height='100'>" +
           head + body + "</svg>";
}

// The colour at (x, y) of the drawing rendered at 100 x 100 over white, as 0xRRGGBB.
uint32_t ColourAt(AnimatedDrawing& drawing, double t, int x, int y)
{
    // Seeking first puts the animated values at t into the document, and the render below reads
    // from that document.
    drawing.SeekTo(t);
    // The background 0xFFFFFFFF fills transparent areas with white. Because the render size equals
    // the root's width and height, pixel coordinates are the drawing's own units.
    lunasvg::Bitmap bitmap = drawing.document().renderToBitmap(100, 100, 0xFFFFFFFF);
    // After conversion the pixel bytes are in R, G, B, A order, which the packing below relies on.
    bitmap.convertToRGBA();
    // Rows are stride bytes apart and each pixel is 4 bytes wide.
    const uint8_t* p = bitmap.data() + y * bitmap.stride() + x * 4;
    // Alpha is dropped. Opaque red packs to 0xFF0000.
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

// Whether the pixel is near the colour (each channel within 8).
::testing::AssertionResult Near(uint32_t actual, uint32_t expected)
{
    // Shifts 0, 8 and 16 compare blue, green and red in turn.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
        // A difference of 8 passes and 9 fails. For example, 0x7F007F is near 0x800080, which
        // absorbs edge smoothing and rounding at half-way steps.
        if (a - e > 8 || e - a > 8)
            return ::testing::AssertionFailure() << "0x" << std::hex << actual << " is not near 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

// Each probe seeks the parsed drawing to t and reads one pixel. In the first case, values 0;80;0
// over 2s put x at 40 by 0.5s, so the 20-wide rect spans 40..60: (45,5) is red and (5,5) white. At
// 1s x is 80, so 85 is red. 2.5s repeats 0.5s.
TEST(AnimatedDrawing, SmilElementsAtFixedTimes)
{
    // A moment in seconds, a pixel in the 100 x 100 render, and the 0xRRGGBB colour expected there
    // within Near's tolerance.
    struct Probe {
        double t;
        int x, y;
        uint32_t colour;
    };
    // In the accumulate case, each 1s repeat adds 20 to x. At 2.5s, in the third repeat, x is 40 +
    // 10 = 50, so the rect spans 50..60: 55 is red and 35 white. Frozen after four repeats, x is
    // 80, so 85 is red.
    struct Case {
        const char* what;
        std::string body;
        std::vector<Probe> probes;
    } cases[] = {
        {"animate x, values, repeated",
         "<rect x='0' y='0' width='20' height='20' fill='red'>"
         "<animate attributeName='x' values='0;80;0' dur='2s' repeatCount='indefinite'/></rect>",
         {{0, 5, 5, kRed}, {0.5, 5, 5, kWhite}, {0.5, 45, 5, kRed}, {1, 85, 5, kRed}, {2.5, 45, 5, kRed}}},
        {"fill freeze against removal",
         "<rect width='100' height='100' fill='red'><animate attributeName='fill' to='blue' dur='1s' "
         "fill='freeze'/></rect><rect y='50' width='100' height='50' fill='red'><animate attributeName='fill' "
         "to='blue' dur='1s'/></rect>",
         {{0.999, 10, 10, kBlue}, {5, 10, 10, kBlue}, {5, 10, 60, kRed}}},
        {"set with a begin offset",
         "<rect width='100' height='100' fill='red' visibility='hidden'>"
         "<set attributeName='visibility' to='visible' begin='1s'/></rect>",
         {{0.5, 50, 50, kWhite}, {1.5, 50, 50, kRed}}},
        {"animateTransform rotate about a centre",
         "<rect x='40' y='0' width='20' height='50' fill='red'>"
         "<animateTransform attributeName='transform' type='rotate' from='0 50 50' to='360 50 50' dur='4s' "
         "repeatCount='indefinite'/></rect>",
         {{0, 50, 10, kRed}, {1, 90, 50, kRed}, {1, 50, 10, kWhite}, {2, 50, 90, kRed}}},
        {"additive transforms add to the attribute",
         "<rect width='20' height='20' fill='red' transform='translate(40 0)'>"
         "<animateTransform attributeName='transform' type='translate' from='0 0' to='0 80' dur='1s' "
         "additive='sum' fill='freeze'/></rect>",
         {{1, 50, 90, kRed}, {1, 5, 90, kWhite}}},
        {"sync base begins after another ends",
         "<rect width='100' height='100' fill='red'><animate id='a' attributeName='opacity' from='1' to='1' "
         "dur='1s'/><animate attributeName='fill' to='blue' begin='a.end+0.5s' dur='1s' fill='freeze'/></rect>",
         {{1.2, 50, 50, kRed}, {2.6, 50, 50, kBlue}}},
        {"discrete keyTimes",
         "<rect width='100' height='100' fill='red'><animate attributeName='fill' values='red;blue;red' "
         "keyTimes='0;0.25;0.5' calcMode='discrete' dur='4s'/></rect>",
         {{0.5, 50, 50, kRed}, {1.5, 50, 50, kBlue}, {2.5, 50, 50, kRed}}},
        {"accumulate over repeats",
         "<rect width='10' height='10' fill='red'><animate attributeName='x' from='0' to='20' dur='1s' "
         "repeatCount='4' accumulate='sum' fill='freeze'/></rect>",
         {{2.5, 55, 5, kRed}, {2.5, 35, 5, kWhite}, {9, 85, 5, kRed}}},
        {"animateMotion along a path",
         "<rect x='-5' y='-5' width='10' height='10' fill='red'>"
         "<animateMotion path='M10,50 L90,50' dur='2s' fill='freeze'/></rect>",
         {{0, 10, 50, kRed}, {1, 50, 50, kRed}, {1, 10, 50, kWhite}, {3, 90, 50, kRed}}},
        {"animateMotion with mpath and rotate auto",
         "<path id='p' d='M50,10 L50,90' fill='none'/><rect x='-2' y='-10' width='20' height='4' fill='red'>"
         "<animateMotion dur='2s' rotate='auto' fill='freeze'><mpath xlink:href='#p'/></animateMotion></rect>",
         {{1, 58, 60, kRed}, {1, 60, 42, kWhite}}},
        {"an animation by href, and a path's data",
         "<path id='shape' d='M0 0 H20 V20 H0 Z' fill='red'/>"
         "<animate xlink:href='#shape' attributeName='d' from='M0 0 H20 V20 H0 Z' to='M80 80 H100 V100 H80 Z' "
         "dur='1s' fill='freeze'/>",
         {{0, 10, 10, kRed}, {1, 10, 10, kWhite}, {1, 90, 90, kRed}}},
        {"copies made by use take the values",
         "<defs><symbol id='s' viewBox='0 0 10 10'><rect width='5' height='10' fill='red'>"
         "<animate attributeName='x' from='0' to='5' dur='1s' fill='freeze'/></rect></symbol></defs>"
         "<use href='#s' width='100' height='100'/>",
         {{0, 25, 50, kRed}, {0, 75, 50, kWhite}, {1, 25, 50, kWhite}, {1, 75, 50, kRed}}},
        {"the animation begun last is on top, whatever the document order",
         "<rect width='100' height='100' fill='red'><animate attributeName='fill' to='blue' begin='2s' dur='1s' "
         "fill='freeze'/><animate attributeName='fill' to='#00ff00' begin='1s' dur='0.5s' fill='freeze'/></rect>",
         {{1.7, 50, 50, 0x00FF00}, {3.5, 50, 50, kBlue}}},
        // As in browsers: animateTransform animates the attribute, which a style's transform outranks.
        {"a style's transform outranks the animated transform attribute",
         "<rect width='20' height='20' fill='red' style='transform: translate(80px, 0)'>"
         "<animateTransform attributeName='transform' type='translate' from='0 80' to='0 80' dur='10s'/></rect>"
         "<rect width='20' height='20' fill='blue'>"
         "<animateTransform attributeName='transform' type='translate' from='0 80' to='0 80' dur='10s'/></rect>",
         {{1, 90, 10, kRed}, {1, 10, 90, kBlue}, {1, 10, 10, kWhite}}},
        {"event begins stay at the first state",
         "<rect width='100' height='100' fill='red'><animate attributeName='fill' to='blue' begin='click' "
         "dur='1s'/></rect>",
         {{0.5, 50, 50, kRed}}},
    };
    // Every case is parsed into its own drawing, so no animation state carries from one case to
    // the next.
    for (const Case& c : cases) {
        const std::unique_ptr<AnimatedDrawing> drawing = Parse(Svg(c.body));
        ASSERT_TRUE(drawing) << c.what;
        // ColourAt seeks again for each probe, even when two probes share a moment, so each
        // reading depends only on its own t.
        for (const Probe& probe : c.probes)
            EXPECT_TRUE(Near(ColourAt(*drawing, probe.t, probe.x, probe.y), probe.colour))
                << c.what << " at " << probe.t << "s (" << probe.x << ", " << probe.y << ")";
    }
}

TEST(AnimatedDrawing, CssKeyframesAtFixedTimes)
{
    const std::string style =
        "<style>"
        ".spin{animation:spin 4s linear infinite;transform-origin:50px 50px}"
        "@keyframes spin{from{transform:rotate(0deg)}to{transform:rotate(360deg)}}"
        "#fade{animation-name:fade;animation-duration:2s;animation-timing-function:steps(2);"
        "animation-fill-mode:forwards}"
        "@keyframes fade{0%{fill:red}100%{fill:blue}}"
        ".box{animation:grow 2s ease-in-out 1s both}"
        "@keyframes grow{from{transform:scale(0)}to{transform:scale(1)}}"
        "</style>";
    const std::unique_ptr<AnimatedDrawing> drawing =
        Parse(Svg("<rect class='spin' x='45' y='0' width='10' height='50' fill='red'/>"
                  "<rect id='fade' x='0' y='90' width='10' height='10' fill='red'/>"
                  "<rect class='box' x='80' y='80' width='20' height='20' fill='blue' transform-box='fill-box'/>",
                  style));
    ASSERT_TRUE(drawing);
    // The spin, fade and grow rules each give one element an animation, and three are counted.
    EXPECT_EQ(drawing->animationCount(), 3u);
    // At 0s the spin is at 0 degrees, so the bar covers x 45..55, y 0..50.
    EXPECT_TRUE(Near(ColourAt(*drawing, 0, 50, 10), kRed));
    // A quarter of the 4s turn about (50,50) lays the bar across the right half, through (90,50),
    // and leaves (50,10) empty.
    EXPECT_TRUE(Near(ColourAt(*drawing, 1, 90, 50), kRed));
    EXPECT_TRUE(Near(ColourAt(*drawing, 1, 50, 10), kWhite));
    // steps(2): red for the first second, then half way, then blue held by forwards.
    EXPECT_TRUE(Near(ColourAt(*drawing, 0.5, 5, 95), kRed));
    EXPECT_TRUE(Near(ColourAt(*drawing, 1.5, 5, 95), 0x800080));
    // The 2s fade ended long before 9s, and forwards holds its last keyframe.
    EXPECT_TRUE(Near(ColourAt(*drawing, 9, 5, 95), kBlue));
    // Scaled to nothing about the drawing's origin while delayed (backwards), whole after.
    EXPECT_TRUE(Near(ColourAt(*drawing, 0.5, 90, 90), kWhite));
    // The 1s delay plus the 2s duration ends at 3s, and both then keeps scale(1), so the box is
    // whole again.
    EXPECT_TRUE(Near(ColourAt(*drawing, 3.5, 90, 90), kBlue));
}

TEST(AnimatedDrawing, StillIsTheFrameOnceEverythingThatEndsHasEnded)
{
    // still is the moment expected from stillTime. The fade-in ends at 0.5 + 2 = 2.5. Three 1s
    // repeats end at 3, with the endless one ignored. The CSS case ends at 1s delay + 2 iterations
    // x 2s = 5.
    struct Case {
        const char* what;
        std::string body;
        double still;
    } cases[] = {
        {"only endless animations: the first frame",
         "<rect width='9' height='9'><animate attributeName='x' values='0;9' dur='1s' repeatCount='indefinite'/></rect>",
         0},
        {"a fade-in frozen at its end",
         "<rect width='9' height='9'><animate attributeName='opacity' from='0' to='1' begin='0.5s' dur='2s' "
         "fill='freeze'/></rect>",
         2.5},
        {"the latest end of several, endless ones aside",
         "<rect width='9' height='9'><animate attributeName='x' to='9' dur='1s' repeatCount='3'/>"
         "<animate attributeName='y' to='9' dur='1s' repeatCount='indefinite'/></rect>",
         3},
        {"a CSS animation with a delay",
         "<style>rect{animation:a 2s 1s 2 forwards}@keyframes a{to{opacity:0.5}}</style><rect width='9' height='9'/>",
         5},
    };
    // Every case is parsed alone, so one drawing's ends never affect another's still.
    for (const Case& c : cases) {
        const std::unique_ptr<AnimatedDrawing> drawing = Parse(Svg(c.body));
        ASSERT_TRUE(drawing) << c.what;
        EXPECT_NEAR(drawing->stillTime(), c.still, 1e-9) << c.what;
    }
}

TEST(AnimatedDrawing, StillPictureOfAParsedDrawing)
{
    // A bar that grows and stays: the still is the grown bar, not the empty first frame.
    const std::string text = Svg("<rect width='100' height='0' fill='red'><animate attributeName='height' from='0' "
                                 "to='100' dur='1s' fill='freeze'/></rect>");
    // ParseDrawing takes an owned buffer by move, so the text is copied into one first.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[text.size()]);
    std::memcpy(bytes.get(), text.data(), text.size());
    // The document is rendered without any seek, so it must already show the still frame.
    const std::unique_ptr<lunasvg::Document> document = ParseDrawing(std::move(bytes), uint32_t(text.size()));
    ASSERT_TRUE(document);
    lunasvg::Bitmap bitmap = document->renderToBitmap(100, 100, 0xFFFFFFFF);
    bitmap.convertToRGBA();
    // Offset +1 is the green channel of pixel (50,50). A red bar gives 0 there, while the empty
    // first frame would give white's 255.
    EXPECT_EQ(bitmap.data()[50 * bitmap.stride() + 50 * 4 + 1], 0) << "the bar is not there";
}

TEST(AnimatedDrawing, BoundedWhateverTheFileAsks)
{
    using Clock = std::chrono::steady_clock;
    // 10,000 animations of a microsecond, each on an element of its own.
    std::string many;
    // x cycles through 0..99, so the 10,000 rects overlap in 100 columns.
    for (int i = 0; i < 10000; ++i)
        many += "<rect x='" + std::to_string(i % 100) + "' width='1' height='1'><animate attributeName='x' "
                "values='0;50;99' dur='1us' repeatCount='indefinite'/></rect>";
    // A million values in one list.
    std::string values = "0";
    // Entries repeat 0..99, so the list is long but every value stays inside the drawing.
    for (int i = 1; i < 1000000; ++i)
        values += ";" + std::to_string(i % 100);
    const std::string longList = "<rect width='1' height='1'><animate attributeName='x' values='" + values +
                                 "' dur='10s' calcMode='paced' repeatCount='indefinite'/></rect>";
    for (const std::string& body : {many, longList}) {
        const std::unique_ptr<AnimatedDrawing> drawing = Parse(Svg(body));
        ASSERT_TRUE(drawing);
        const auto start = Clock::now();
        // Ten seeks about a thirtieth of a second apart, as successive frames of playback would
        // be.
        for (int frame = 0; frame < 10; ++frame)
            drawing->SeekTo(frame * 0.0333);
        // The total time is divided by 10, giving the average cost of one seek in milliseconds.
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 10;
        // Generous for Wine on a loaded machine; a frame's values cost milliseconds.
        EXPECT_LT(ms, 250.0);
    }
}

TEST(AnimatedDrawing, LeavesDrawingsWithoutAnimationsAlone)
{
    const std::unique_ptr<AnimatedDrawing> drawing = Parse(Svg("<rect width='50' height='50' fill='red'/>"));
    ASSERT_TRUE(drawing);
    // A drawing with nothing to animate still parses and reports zero animations.
    EXPECT_EQ(drawing->animationCount(), 0u);
    // Seeking to 3s leaves the static rect as drawn.
    EXPECT_TRUE(Near(ColourAt(*drawing, 3, 10, 10), kRed));
    // Truncated markup gives no drawing at all.
    EXPECT_FALSE(Parse("<svg><animate"));
}

} // namespace
