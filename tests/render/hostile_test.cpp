// Files and conditions that must not take the host down: deep nesting, allocation failures.
#include "render/raster.h"

#include "support/alloc_hook.h"
#include "viewer/viewer_fixture.h"

#include <lunasvg.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

namespace {

std::string Nested(int depth)
{
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>";
    for (int i = 0; i < depth; ++i)
        svg += "<g>";
    svg += "<rect width='10' height='10' fill='#ff0000'/>";
    for (int i = 0; i < depth; ++i)
        svg += "</g>";
    return svg + "</svg>";
}

// Text for a data URL: the characters that end or break one are percent-encoded.
std::string PercentEncoded(const std::string& text)
{
    std::string encoded;
    for (char c : text) {
        if (c == '<' || c == '>' || c == '"' || c == '#' || c == '%') {
            char escape[4];
            std::snprintf(escape, sizeof(escape), "%%%02X", static_cast<unsigned char>(c));
            encoded += escape;
        } else {
            encoded += c;
        }
    }
    return encoded;
}

std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    repeated.reserve(text.size() * times);
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// As the file manager's thumbnails are drawn: enlarged to fill the box, on white.
DisplayOptions ThumbnailOptions()
{
    DisplayOptions options;
    options.allowEnlarge = true;
    return options;
}

// ThumbnailOn1MbThread, and how far the working set's peak rose above the working set before it, in
// MB. Wine keeps no peak of committed memory, but does of the working set; an earlier render's
// peak can only make the figure larger.
HBITMAP RenderMeasuringPeak(const std::wstring& path, double* peakMb)
{
    PROCESS_MEMORY_COUNTERS before = {};
    before.cb = sizeof(before);
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before));
    HBITMAP bitmap = ThumbnailOn1MbThread(path);
    PROCESS_MEMORY_COUNTERS after = {};
    after.cb = sizeof(after);
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after));
    *peakMb = (static_cast<double>(after.PeakWorkingSetSize) - before.WorkingSetSize) / (1 << 20);
    return bitmap;
}

// lunasvg's parser refuses a drawing nested deeper than its bound; up to it, the drawing renders
// on the caller's 1 MB stack.
TEST(HostileFiles, DeepNestingRendersOrIsRefusedWithoutOverflow)
{
    TempDir dir;
    struct Case {
        int depth;
        bool picture;
    } cases[] = {{100, true}, {LUNASVG_MAX_NESTING - 4, true}, {LUNASVG_MAX_NESTING, false}, {3000, false},
                 {200000, false}};
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        HBITMAP bitmap = ThumbnailOn1MbThread(dir.Write(L"deep.svg", Nested(c.depth)));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("nesting %d: %s in %.2f s\n", c.depth, bitmap ? "picture" : "none", seconds);
        EXPECT_EQ(bitmap != nullptr, c.picture) << c.depth;
        if (bitmap) {
            DibView view;
            ASSERT_TRUE(ViewDib(bitmap, &view));
            EXPECT_EQ(view.Pixel(32, 32), RGB(255, 0, 0));
            DeleteObject(bitmap);
        }
    }
}

// Small files that ask for a vast amount of work: copies of copies through <use>, a dash
// pattern far finer than its path is long, patterns painted with patterns, a line of text that
// runs far off the picture, an arc to a point beyond float range, a curve millions of pixels long.
// Each must answer on a 1 MB thread while the memory it takes stays far below what the unbounded
// work would take (gigabytes): with its picture, or, when a budget stopped it (copies, nesting),
// with none at all rather than a picture drawn in part.
TEST(HostileFiles, AmplifyingFilesStayBounded)
{
    auto fanOut = [](int levels, int width) {
        std::string groups;
        for (int i = 1; i <= levels; ++i) {
            groups += "<g id='g" + std::to_string(i) + "'>";
            for (int j = 0; j < width; ++j)
                groups += "<use href='#g" + std::to_string(i - 1) + "'/>";
            groups += "</g>";
        }
        return "<defs><rect id='g0' width='1' height='1'/>" + groups + "</defs><use href='#g" +
               std::to_string(levels) + "'/>";
    };
    // An SVG image is a document of its own, which could hide a nesting the file's own scan
    // never sees, or copies that the file's budget for copies never pays for.
    std::string deepImage = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>";
    for (int i = 0; i < 50000; ++i)
        deepImage += "<g>";
    deepImage += "<rect width='10' height='10' fill='#0000ff'/>";
    for (int i = 0; i < 50000; ++i)
        deepImage += "</g>";
    deepImage += "</svg>";
    std::string imageCopies = "<defs><image id='i' width='10' height='10' href=\"data:image/svg+xml," +
                              PercentEncoded(Svg("10", "10", fanOut(10, 10))) + "\"/></defs>";
    for (int i = 0; i < 100; ++i)
        imageCopies += "<use href='#i'/>";
    std::string chain;
    for (int i = 1; i <= 3000; ++i)
        chain += "<g id='g" + std::to_string(i) + "'><use href='#g" + std::to_string(i - 1) + "'/></g>";
    // Patterns painted with the pattern before them, ten shapes a tile: 10^12 tiles unbounded.
    std::string patterns = "<defs><pattern id='p0' width='10' height='10' patternUnits='userSpaceOnUse'><rect "
                           "width='5' height='5' fill='#ff0000'/></pattern>";
    for (int i = 1; i <= 12; ++i) {
        patterns += "<pattern id='p" + std::to_string(i) + "' width='500' height='500' patternUnits='userSpaceOnUse'>";
        for (int j = 0; j < 10; ++j)
            patterns += "<rect x='" + std::to_string(j) + "' width='400' height='400' fill='url(#p" +
                        std::to_string(i - 1) + ")'/>";
        patterns += "</pattern>";
    }
    patterns += "</defs><rect width='1000' height='1000' fill='url(#p12)'/>";
    // Solid, the wide stroke darkens the middle of the diagonal; dashed this finely it would be
    // half covered everywhere.
    const char* dashed = "<path d='M0 0 L100000 100000' stroke='#000000' stroke-width='60' "
                         "stroke-dasharray='0.001'/>";

    struct Case {
        const char* name;
        std::string body;
        bool picture = true;
        int x = -1, y = -1; // a pixel to look at, if any
        COLORREF expected = 0;
    } cases[] = {
        {"use fan-out 2 x 10", fanOut(10, 2)},
        {"use fan-out 10 x 10", fanOut(10, 10), false},
        {"use chain 3000", "<defs><rect id='g0' width='10' height='10'/>" + chain + "</defs><use href='#g3000'/>",
         false},
        {"dash 0.001 on a long path", dashed, true, 32, 32, RGB(0, 0, 0)},
        {"a million characters on one line",
         "<text y='20' font-family='Liberation Sans' font-size='20'>" + std::string(1000000, 'a') + "</text>"},
        // Shaping: a million switches of direction, of face (Arabic asks for a fallback face that
        // the Liberation fonts are not), and a line of many scripts, each a run of its own.
        {"a million direction switches", "<text y='20' font-family='Liberation Sans' font-size='20'>" + Repeated("a\xd7\x90", 500000) + "</text>"},
        {"a million fallback switches", "<text y='20' font-family='Liberation Sans' font-size='20'>" + Repeated("a\xd8\xa8", 500000) + "</text>"},
        {"ten thousand script runs", "<text y='20' font-family='Liberation Sans' font-size='20'>" +
         Repeated("A\xce\x91\xd0\x91\xd7\x90\xd8\xa8\xe0\xa4\x95\xe0\xb8\x81\xe3\x81\x82\xe4\xb8\x80\xea\xb0\x80", 1000) + "</text>"},
        // An arc to a point whose square no float holds: its angles come out NaN, which once
        // became billions of curve segments (a 50-byte file took gigabytes and never ended).
        {"an arc to 3e38", "<rect width='1000' height='1000' fill='#ff0000'/><path d='M0.7 0 A0.8 0.7 0 0 0 3e38 0.1' "
                           "stroke='#0000ff'/>", true, 32, 32, RGB(255, 0, 0)},
        // A curve out to tens of millions of pixels: the rasterizer's sums of such coordinates
        // wrapped around in a 32-bit long and it swept billions of cells.
        {"a curve to 1.3e8", "<path d='M100 100 C0 0 0 0 130000000 62 Z' fill='#0000ff'/>"},
        // Its elements count on the nesting of the drawing that holds it.
        {"an SVG image nested 50,000 deep",
         "<rect width='1000' height='1000' fill='#ff0000'/><image width='1000' height='1000' "
         "href=\"data:image/svg+xml," + PercentEncoded(deepImage) + "\"/>", false},
        {"100 copies of an SVG image whose copies fill their own budget", imageCopies, false},
        // Past the budget of effect pixels a tile drawn inside a tile paints nothing.
        {"patterns of patterns, 12 deep and 10 wide", patterns},
        // Selectors by place among 300,000 siblings: each sibling walked the ones before it (tens
        // of billions of steps), and `~` walks back over them all.
        {"selectors by place among 300,000 siblings",
         "<style>g:first-child{fill:red} g+g{fill:blue} g:nth-of-type(3n){fill:red} rect~g{fill:red} "
         "g:last-of-type{fill:blue}</style><g>" + Repeated("<g/>", 300000) +
         "<rect width='1000' height='1000' fill='#00ff00'/></g>", true, 32, 32, RGB(0, 255, 0)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        double peakMb = 0.0;
        HBITMAP bitmap = RenderMeasuringPeak(dir.Write(L"amplified.svg", Svg("1000", "1000", c.body)), &peakMb);
        std::printf("%s: %s, working set peak +%.0f MB\n", c.name, bitmap ? "picture" : "none", peakMb);
        EXPECT_LT(peakMb, 512.0) << c.name;
        ASSERT_EQ(bitmap != nullptr, c.picture) << c.name;
        if (!bitmap)
            continue;
        if (c.x >= 0) {
            DibView view;
            ASSERT_TRUE(ViewDib(bitmap, &view));
            EXPECT_EQ(view.Pixel(c.x, c.y), c.expected) << c.name;
        }
        DeleteObject(bitmap);
    }
}

// Font features a file controls: a million axis settings, ten thousand texts each at other axis
// values (an instance of the font each), and two hundred thousand colour glyphs on one line, with
// the suite's variable and colour fonts added to the process.
TEST(HostileFiles, FontFeaturesStayBounded)
{
    for (const auto& [family, file] : {std::pair{"Roboto Flex", L"RobotoFlex.subset.ttf"},
                                       std::pair{"Noto Color Emoji COLR", L"NotoColorEmojiCOLR.subset.ttf"}}) {
        const std::wstring path = FixturePath(std::wstring(L"..\\conformance\\resvg\\fonts\\") + file);
        ASSERT_TRUE(lunasvg_add_font_face_from_file(family, false, false, std::string(path.begin(), path.end()).c_str()));
    }
    std::string settings = "'wght' 900";
    for (int i = 0; i < 1000000; ++i)
        settings += ", 'wdth' " + std::to_string(i % 100);
    std::string instances;
    for (int i = 0; i < 10000; ++i)
        instances += "<text y='" + std::to_string(i % 1000) + "' style=\"font-variation-settings: 'wght' " + std::to_string(100 + i % 900) +
                     ", 'wdth' " + std::to_string(25 + i / 900) + "\">Bold</text>";
    const std::string dog = "\xf0\x9f\x90\xb6";
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"a million axis settings", "<text y='50' font-size='40' style=\"font-variation-settings: " + settings + "\">Bold</text>"},
        {"ten thousand instances", instances},
        {"two hundred thousand colour glyphs", "<text y='50' font-family='Noto Color Emoji COLR' font-size='8'>" + Repeated(dog, 200000) + "</text>"},
        {"colour glyphs a thousand times the picture's size", "<text y='9000' font-family='Noto Color Emoji COLR' font-size='10000'>" + Repeated(dog, 10) + "</text>"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        double peakMb = 0.0;
        const auto start = std::chrono::steady_clock::now();
        HBITMAP bitmap = RenderMeasuringPeak(dir.Write(L"fonts.svg", Svg("1000", "1000", "<g font-family='Roboto Flex'>" + c.body + "</g>")), &peakMb);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %s, %.2f s, working set peak +%.0f MB\n", c.name, bitmap ? "picture" : "none", seconds, peakMb);
        EXPECT_LT(peakMb, 512.0) << c.name;
        EXPECT_NE(bitmap, nullptr) << c.name;
        if (bitmap)
            DeleteObject(bitmap);
    }
}

// A card deck as desktop card games ship them: one tree of <use> seven levels deep inside <defs>,
// drawn by five <use> at the top. The copies of its definitions once spent the budget of copies
// before the visible <use> elements were reached, and the deck came out white.
TEST(HostileFiles, CardDeckOfNestedUseDrawsItsCards)
{
    double peakMb = 0.0;
    HBITMAP bitmap = RenderMeasuringPeak(FixturePath(L"tigullio-international.svgz"), &peakMb);
    std::printf("working set peak +%.0f MB\n", peakMb);
    EXPECT_LT(peakMb, 200.0);
    ASSERT_NE(bitmap, nullptr);
    DibView view;
    ASSERT_TRUE(ViewDib(bitmap, &view));
    int drawn = 0;
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            drawn += view.Pixel(x, y) != RGB(255, 255, 255);
    // Cards cover most of the sheet: their faces, outlines and shadows.
    EXPECT_GT(drawn, view.width * view.height / 4);
    DeleteObject(bitmap);
}

std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto byte = [&](size_t i) { return i < bytes.size() ? static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) : 0u; };
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        const uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        text += digits[(group >> 18) & 63];
        text += digits[(group >> 12) & 63];
        text += left > 1 ? digits[(group >> 6) & 63] : '=';
        text += left > 2 ? digits[group & 63] : '=';
    }
    return text;
}

// A GIF of four colours (black, red, green, blue) whose pixels are the indexes given, LZW-encoded as
// GIF encoders do: codes grow from 3 to 12 bits, and each new code is the one before it and a pixel.
std::string Gif(int width, int height, const std::vector<uint8_t>& pixels)
{
    std::string gif = "GIF89a";
    auto word = [&](int value) {
        gif += static_cast<char>(value & 0xFF);
        gif += static_cast<char>(value >> 8);
    };
    word(width);
    word(height);
    gif += "\x81";
    gif += '\0';
    gif += '\0';
    gif += std::string("\0\0\0\xFF\0\0\0\xFF\0\0\0\xFF", 12);
    gif += ',';
    word(0);
    word(0);
    word(width);
    word(height);
    gif += '\0';
    gif += '\x02';
    std::string data;
    uint32_t bits = 0;
    int count = 0, codeWidth = 3, next = 6;
    auto emit = [&](int code) {
        bits |= static_cast<uint32_t>(code) << count;
        count += codeWidth;
        for (; count >= 8; count -= 8, bits >>= 8)
            data += static_cast<char>(bits & 0xFF);
    };
    std::map<std::pair<int, int>, int> codes;
    emit(4);
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const auto found = codes.find({prefix, pixels[i]});
        if (found != codes.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        if (next < 4096) {
            codes[{prefix, pixels[i]}] = next++;
            if (next - 1 == (1 << codeWidth) && codeWidth < 12)
                ++codeWidth;
        }
        prefix = pixels[i];
    }
    emit(prefix);
    emit(5);
    if (count > 0)
        data += static_cast<char>(bits & 0xFF);
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t length = std::min<size_t>(255, data.size() - i);
        gif += static_cast<char>(length);
        gif += data.substr(i, length);
    }
    gif += '\0';
    gif += ';';
    return gif;
}

// The filter primitives that work by position: whatever a file asks of them (a lit surface a million
// pixels wide, a billion octaves of noise, a kernel of order 10,000, a displacement by a billion, feImage
// loops and fan-outs), the drawing renders within the budget of effect pixels and the primitives' caps.
TEST(HostileFiles, FilterPrimitivesStayBounded)
{
    auto filtered = [](const std::string& primitives, const std::string& region = "") {
        return "<filter id='f' " + region + ">" + primitives +
               "</filter><rect x='100' y='100' width='800' height='800' fill='#008000' filter='url(#f)'/>";
    };
    const std::string lit =
        "<feDiffuseLighting surfaceScale='1e9'><fePointLight x='500' y='500' z='1e9'/></feDiffuseLighting>";
    std::string kernel;
    for (int i = 0; i < 64 * 64; ++i)
        kernel += "1 ";
    std::string wrapped;
    for (int i = 0; i < 10; ++i)
        wrapped += "<feConvolveMatrix order='64' edgeMode='wrap' kernelMatrix='" + kernel + "'/>";
    std::string images = "<filter id='f0'><feOffset/></filter><defs>";
    for (int i = 0; i < 8; ++i) {
        images += "<g id='g" + std::to_string(i) + "' filter='url(#f" + std::to_string(i) +
                  ")'><rect width='900' height='900' fill='#008000'/></g><filter id='f" + std::to_string(i + 1) + "'>";
        for (int j = 0; j < 10; ++j)
            images += "<feImage href='#g" + std::to_string(i) + "'/>";
        images += "</filter>";
    }
    images += "</defs><rect width='900' height='900' filter='url(#f8)'/>";
    // SVG drawings of data URLs placed by feImage within each other, six deep, each level drawing
    // its filtered shape eleven times.
    std::string drawn = "<rect width='900' height='900' fill='#008000'/>";
    for (int level = 0; level < 6; ++level) {
        drawn = "<filter id='n'><feImage href='data:image/svg+xml;base64," +
                Base64(Svg("900", "900", drawn)) +
                "'/></filter><g id='c'><rect width='900' height='900' filter='url(#n)'/></g>" +
                Repeated("<use href='#c'/>", 10);
    }
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"lighting over a region a million pixels wide",
         filtered(lit, "filterUnits='userSpaceOnUse' x='-500000' y='-500000' width='1000000' height='1000000'")},
        {"a billion octaves", filtered("<feTurbulence baseFrequency='0.05' numOctaves='1000000000'/>")},
        {"stitched noise of frequency 1e30",
         filtered("<feTurbulence baseFrequency='1e30' numOctaves='24' stitchTiles='stitch'/>")},
        {"convolution of order 10000", filtered("<feConvolveMatrix order='10000' kernelMatrix='1'/>")},
        {"ten wrapped convolutions of order 64", filtered(wrapped)},
        {"displacement by 1e9",
         filtered("<feTurbulence baseFrequency='0.05' result='t'/><feDisplacementMap in='SourceGraphic' in2='t' "
                  "scale='1e9' xChannelSelector='R' yChannelSelector='G'/>")},
        {"feImage loop", "<filter id='a'><feImage href='#b'/></filter><filter id='b'><feImage href='#a1'/></filter>"
                         "<rect id='a1' width='900' height='900' filter='url(#a)'/>"
                         "<rect id='b' width='900' height='900' filter='url(#b)'/>"},
        {"feImage fan-out 10 x 8", images},
        {"feImage of SVG data URLs 6 deep, 11 times a level", drawn},
    };
    TempDir dir;
    for (const Case& c : cases) {
        double peakMb = 0.0;
        const auto start = std::chrono::steady_clock::now();
        HBITMAP bitmap = RenderMeasuringPeak(dir.Write(L"primitives.svg", Svg("1000", "1000", c.body)), &peakMb);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %s in %.2f s, working set peak +%.0f MB\n", c.name, bitmap ? "picture" : "none", seconds,
                    peakMb);
        EXPECT_TRUE(bitmap) << c.name;
        EXPECT_LT(peakMb, 512.0) << c.name;
        EXPECT_LT(seconds, 30.0) << c.name;
        if (bitmap)
            DeleteObject(bitmap);
    }
}

// GIF codes stand for their prefix's pixels and one more; stb_image wrote a code by recursing once a
// prefix, up to thousands deep. A picture of one colour makes codes of ever longer runs (the longest
// here 1,400 pixels); a striped one checks that every pixel still lands where it belongs.
TEST(HostileFiles, GifOfLongCodeChainsDecodesExactly)
{
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    struct Case {
        const char* name;
        int side;
        uint8_t (*index)(int x, int y);
    } cases[] = {
        {"one colour", 1000, [](int, int) -> uint8_t { return 2; }},
        {"stripes", 64, [](int x, int y) -> uint8_t { return static_cast<uint8_t>((x / 7 + y / 3) % 4); }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x)
                pixels.push_back(c.index(x, y));
        const std::string side = std::to_string(c.side);
        const std::string drawing =
            Svg(side, side, "<image width='" + side + "' height='" + side +
                                "' image-rendering='optimizeSpeed' href='data:image/gif;base64," +
                                Base64(Gif(c.side, c.side, pixels)) + "'/>");
        HBITMAP bitmap = ThumbnailOn1MbThread(dir.Write(L"gif.svg", drawing), c.side);
        ASSERT_NE(bitmap, nullptr) << c.name;
        DibView view;
        ASSERT_TRUE(ViewDib(bitmap, &view));
        ASSERT_EQ(view.width, c.side);
        int wrong = 0;
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x)
                wrong += view.Pixel(x, y) != colours[c.index(x, y)];
        EXPECT_EQ(wrong, 0) << c.name;
        DeleteObject(bitmap);
    }
}

// 72 million grey pixels packed into 70 KB of PNG, over a red square: an image that would take far
// more memory than any display shows is left out, and the rest of the drawing is still drawn.
TEST(HostileFiles, ImageDecodingToGigapixelsIsLeftOut)
{
    double peakMb = 0.0;
    HBITMAP bitmap = RenderMeasuringPeak(FixturePath(L"png-9000x8000.svg"), &peakMb);
    std::printf("working set peak +%.0f MB\n", peakMb);
    EXPECT_LT(peakMb, 200.0);
    ASSERT_NE(bitmap, nullptr);
    DibView view;
    ASSERT_TRUE(ViewDib(bitmap, &view));
    EXPECT_EQ(view.Pixel(32, 32), RGB(255, 0, 0));
    DeleteObject(bitmap);
}

// Makes every allocation of one operation fail in turn: the operation must end with its
// documented failure result (or succeed), never let the exception out, and leak nothing.
class AllocationFailureTest : public ViewerFixture {
protected:
    static double Committed()
    {
        PROCESS_MEMORY_COUNTERS counters = {};
        counters.cb = sizeof(counters);
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
        return static_cast<double>(counters.PagefileUsage);
    }

    // Runs operation with the nth allocation failing, for n = 1, 2, ... until it no longer
    // reaches the failing allocation. Returns how many allocations the operation makes.
    template <typename Operation> long Walk(Operation operation)
    {
        long n = 1;
        for (;; ++n) {
            FailNthAllocation(n);
            operation();
            const bool reached = AllocationFailed();
            FailNthAllocation(0);
            if (!reached)
                return n - 1;
        }
    }
};

TEST_F(AllocationFailureTest, ThumbnailSurvivesEveryFailedAllocation)
{
    const std::wstring path = dir_.Write(L"d.svg", Drawing(40, 20, "<text x='1' y='10'>Hi</text>"));
    int pictures = 0;
    auto thumbnail = [&] {
        int width = 0, height = 0;
        HBITMAP bitmap =
            RenderToDisplayBitmap(path.c_str(), 64, 64, ThumbnailOptions(), &width, &height);
        if (bitmap) {
            ++pictures;
            DeleteObject(bitmap);
        }
    };
    thumbnail();  // one-time set-up (fonts) outside the measurement
    const double before = Committed();
    const long allocations = Walk(thumbnail);
    const double after = Committed();
    std::printf("thumbnail: %ld allocations walked, %d still gave a picture; committed %.0f -> %.0f bytes\n",
                allocations, pictures, before, after);
    EXPECT_GT(allocations, 10);
    EXPECT_LT(after, before + 4.0 * 1024 * 1024);
}

TEST_F(AllocationFailureTest, WindowLoadSurvivesEveryFailedAllocation)
{
    std::wstring path = dir_.Write(L"d.svg", Drawing(40, 20, kAnimate));
    int windows = 0, pictures = 0;
    // Nothing in the walked operation but the plugin's own calls may allocate.
    auto load = [&] {
        viewer_ = ListLoadW(parent_, &path[0], 0);
        if (viewer_) {
            ++windows;
            pictures += State()->bitmap != nullptr;
            ListCloseWindow(viewer_);
            viewer_ = nullptr;
        }
    };
    load();
    const double before = Committed();
    const long allocations = Walk(load);
    const double after = Committed();
    std::printf("window load: %ld allocations walked, %d windows, %d with a picture; committed %.0f -> %.0f\n",
                allocations, windows, pictures, before, after);
    EXPECT_GT(allocations, 10);
    EXPECT_LT(after, before + 4.0 * 1024 * 1024);
}

} // namespace
