// The display rasterizer: format of the bitmap, fitting, compositing, and its failures.
#include "render/raster.h"

#include "render/animated_drawing.h"
#include "render/source_file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <lunasvg.h>
#include <plutovg.h>

#include <utility>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr int kUnwritten = -12345;

struct Render {
    HBITMAP bitmap = nullptr;
    int fittedWidth = kUnwritten;
    int fittedHeight = kUnwritten;
    DibView view;

    Render() = default;
    Render(const Render&) = delete;
    ~Render()
    {
        if (bitmap)
            DeleteObject(bitmap);
    }
};

void RenderFile(const std::wstring& path, int boxWidth, int boxHeight, Render* out, COLORREF background = kWhite,
                bool checkerboard = false, bool allowEnlarge = true, bool dark = false)
{
    DisplayOptions options;
    options.background = background;
    options.checkerboard = checkerboard;
    options.allowEnlarge = allowEnlarge;
    options.dark = dark;
    out->bitmap = RenderToDisplayBitmap(path.c_str(), boxWidth, boxHeight, options, &out->fittedWidth,
                                        &out->fittedHeight);
    if (out->bitmap) {
        ASSERT_TRUE(ViewDib(out->bitmap, &out->view));
    }
}

// 32 x 16: the left square opaque red, the right square transparent.
const std::string kHalfRed = Svg("32", "16", "<rect width='16' height='16' fill='#ff0000'/>");

TEST(RenderToDisplayBitmap, MakesTopDown24BitDibOfFittedSize)
{
    TempDir dir;
    Render r;
    // Red across the top four rows only.
    RenderFile(dir.Write(L"top.svg", Svg("33", "16", "<rect width='33' height='4' fill='#ff0000'/>")), 100, 100, &r,
               kWhite, false, false);
    ASSERT_TRUE(r.bitmap);
    EXPECT_EQ(r.fittedWidth, 33);
    EXPECT_EQ(r.fittedHeight, 16);
    EXPECT_EQ(r.view.width, 33);
    EXPECT_EQ(r.view.height, 16);
    EXPECT_EQ(r.view.bitCount, 24);
    EXPECT_EQ(r.view.rowBytes, 100);
    // Top-down: the first row in memory is the drawing's top row.
    EXPECT_EQ(r.view.Pixel(0, 0), kRed);
    EXPECT_EQ(r.view.Pixel(32, 3), kRed);
    EXPECT_EQ(r.view.Pixel(0, 4), kWhite);
    EXPECT_EQ(r.view.Pixel(32, 15), kWhite);
}

TEST(RenderToDisplayBitmap, CompositesOverColourOrCheckerboard)
{
    TempDir dir;
    const std::wstring path = dir.Write(L"half.svg", kHalfRed);
    struct Case {
        COLORREF background;
        bool checkerboard, dark;
        COLORREF evenCell, oddCell;
    } cases[] = {
        {kWhite, false, false, kWhite, kWhite},
        {RGB(0x24, 0x24, 0x24), false, true, RGB(0x24, 0x24, 0x24), RGB(0x24, 0x24, 0x24)},
        {kWhite, true, false, RGB(255, 255, 255), RGB(192, 192, 192)},
        {RGB(0x24, 0x24, 0x24), true, true, RGB(112, 112, 112), RGB(72, 72, 72)},
    };
    for (const Case& c : cases) {
        Render r;
        RenderFile(path, 32, 16, &r, c.background, c.checkerboard, false, c.dark);
        ASSERT_TRUE(r.bitmap);
        // Opaque pixels show no checker, whatever cell they lie in.
        EXPECT_EQ(r.view.Pixel(0, 0), kRed);
        EXPECT_EQ(r.view.Pixel(8, 0), kRed);
        // Transparent pixels: cell (2, 0) is even, cells (3, 0) and (2, 1) are odd.
        EXPECT_EQ(r.view.Pixel(16, 0), c.evenCell);
        EXPECT_EQ(r.view.Pixel(24, 7), c.oddCell);
        EXPECT_EQ(r.view.Pixel(16, 8), c.oddCell);
        EXPECT_EQ(r.view.Pixel(31, 15), c.evenCell);
    }
}

// The fitting itself is FitToBox's (fit_test); here only that the rasterizer hands it the box and
// the enlargement option.
TEST(RenderToDisplayBitmap, FitsIntoBox)
{
    TempDir dir;
    const std::wstring path = dir.Write(L"wide.svg", Svg("100", "50", "<rect width='100' height='50'/>"));
    struct Case {
        int boxWidth, boxHeight;
        bool allowEnlarge;
        int width, height;
    } cases[] = {{400, 400, true, 400, 200}, {400, 400, false, 100, 50}};
    for (const Case& c : cases) {
        Render r;
        RenderFile(path, c.boxWidth, c.boxHeight, &r, kWhite, false, c.allowEnlarge);
        ASSERT_TRUE(r.bitmap);
        EXPECT_EQ(r.view.width, c.width);
        EXPECT_EQ(r.view.height, c.height);
        EXPECT_EQ(r.fittedWidth, c.width);
        EXPECT_EQ(r.fittedHeight, c.height);
        EXPECT_EQ(r.view.rowBytes, (c.width * 3 + 3) & ~3);
    }
}

TEST(RenderToDisplayBitmap, CapsBoxAt8192)
{
    TempDir dir;
    Render r;
    RenderFile(dir.Write(L"big.svg", Svg("10000", "5000")), 9000, 9000, &r);
    ASSERT_TRUE(r.bitmap);
    EXPECT_EQ(r.fittedWidth, 8192);
    EXPECT_EQ(r.fittedHeight, 4096);
}

// The failures of the rasterizer, and whether each one writes the fitted size.
struct FailureCase {
    const char* name;
    std::string bytes;  // empty with missing set: no file at all
    bool missing;
    int boxWidth, boxHeight;
    int fittedWidth, fittedHeight;  // kUnwritten where the size is not written
};

class RenderFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(RenderFailureTest, GivesNoBitmap)
{
    const FailureCase& c = GetParam();
    TempDir dir;
    const std::wstring path = c.missing ? dir.File(L"missing.svg") : dir.Write(L"case.svg", c.bytes);
    Render r;
    RenderFile(path, c.boxWidth, c.boxHeight, &r);
    EXPECT_FALSE(r.bitmap) << c.name;
    EXPECT_EQ(r.fittedWidth, c.fittedWidth) << c.name;
    EXPECT_EQ(r.fittedHeight, c.fittedHeight) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderFailureTest,
    testing::Values(FailureCase{"missing file", "", true, 96, 96, kUnwritten, kUnwritten},
                    FailureCase{"empty file", "", false, 96, 96, kUnwritten, kUnwritten},
                    FailureCase{"byte order mark only", "\xEF\xBB\xBF", false, 96, 96, kUnwritten, kUnwritten},
                    FailureCase{"not svg", "hello", false, 96, 96, kUnwritten, kUnwritten},
                    FailureCase{"gzip bytes", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8), false, 96, 96,
                                kUnwritten, kUnwritten},
                    FailureCase{"zero width", Svg("0", "50"), false, 96, 96, kUnwritten, kUnwritten},
                    FailureCase{"negative height", Svg("50", "-5"), false, 96, 96, kUnwritten, kUnwritten},
                    FailureCase{"fitted height truncated to 0", Svg("10000", "1"), false, 100, 100, 100, 0},
                    FailureCase{"empty box", Svg("10", "10"), false, 0, 100, 0, 0},
                    FailureCase{"negative box", Svg("10", "10"), false, -20, -20, -20, -20}));

TEST(RenderToDisplayBitmap, ByteOrderMarkRendersAsWithout)
{
    TempDir dir;
    Render plain, marked;
    RenderFile(dir.Write(L"plain.svg", kHalfRed), 32, 16, &plain);
    RenderFile(dir.Write(L"marked.svg", "\xEF\xBB\xBF" + kHalfRed), 32, 16, &marked);
    ASSERT_TRUE(plain.bitmap);
    ASSERT_TRUE(marked.bitmap);
    EXPECT_EQ(0, memcmp(plain.view.bits, marked.view.bits, static_cast<size_t>(plain.view.rowBytes) * 16));
}

// A gzip-compressed drawing shows as its text does, whatever the file's name; a plain text named
// .svgz shows as before. The gzip fixture holds the half-red drawing.
TEST(RenderToDisplayBitmap, CompressedDrawingsAreInflated)
{
    TempDir dir;
    const std::string compressed = ReadBytes(FixturePath(L"half-red.svgz"));
    const std::wstring paths[] = {FixturePath(L"half-red.svgz"), dir.Write(L"named.svg", compressed),
                                  dir.Write(L"plain.svgz", kHalfRed)};
    Render reference;
    RenderFile(dir.Write(L"half-red.svg", kHalfRed), 96, 96, &reference);
    ASSERT_TRUE(reference.bitmap);
    for (const std::wstring& path : paths) {
        Render r;
        RenderFile(path, 96, 96, &r);
        ASSERT_TRUE(r.bitmap) << Narrow(path);
        EXPECT_EQ(r.fittedWidth, 96);
        EXPECT_EQ(r.fittedHeight, 48);
        EXPECT_EQ(r.view.Pixel(10, 10), kRed);
        EXPECT_EQ(r.view.Pixel(80, 10), kWhite);
    }
    // Compressed twice: what is inflated is no drawing.
    Render twice;
    RenderFile(dir.Write(L"twice.svgz", GzipOf(compressed)), 96, 96, &twice);
    EXPECT_FALSE(twice.bitmap);
}

TEST(RenderToDisplayBitmap, ReadsFileAnewEachTime)
{
    TempDir dir;
    const std::wstring path = dir.Write(L"changing.svg", kHalfRed);
    Render before;
    RenderFile(path, 32, 16, &before);
    ASSERT_TRUE(before.bitmap);
    EXPECT_EQ(before.view.Pixel(2, 2), kRed);

    dir.Write(L"changing.svg", Svg("32", "16", "<rect width='32' height='16' fill='#0000ff'/>"));
    Render after;
    RenderFile(path, 32, 16, &after);
    ASSERT_TRUE(after.bitmap);
    EXPECT_EQ(after.view.Pixel(2, 2), RGB(0, 0, 255));

    DeleteFileW(path.c_str());
    Render gone;
    RenderFile(path, 32, 16, &gone);
    EXPECT_FALSE(gone.bitmap);
}

// A 4 x 4 opaque red PNG, made with plutovg.
std::string RedPng()
{
    plutovg_surface_t* surface = plutovg_surface_create(4, 4);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(plutovg_surface_get_data(surface));
    for (int i = 0; i < 16; ++i)
        pixels[i] = 0xFFFF0000;  // premultiplied ARGB
    std::string png;
    plutovg_surface_write_to_png_stream(
        surface,
        [](void* closure, void* data, int size) {
            static_cast<std::string*>(closure)->append(static_cast<char*>(data), static_cast<size_t>(size));
        },
        &png);
    plutovg_surface_destroy(surface);
    return png;
}

std::string Base64(const std::string& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], kDigits[n & 63]};
    }
    if (i + 1 == bytes.size()) {
        const uint32_t n = uint8_t(bytes[i]) << 16;
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], '='};
    }
    return out;
}

std::string ImageSvg(const std::string& href)
{
    return Svg("16", "16", "<image width='16' height='16' href='" + href + "'/>");
}

TEST(RenderToDisplayBitmap, EmbeddedImageShows)
{
    TempDir dir;
    Render r;
    RenderFile(dir.Write(L"embedded.svg", ImageSvg("data:image/png;base64," + Base64(RedPng()))), 16, 16, &r);
    ASSERT_TRUE(r.bitmap);
    EXPECT_EQ(r.view.Pixel(8, 8), kRed);
}

// Makes a folder the current one for as long as it lives, and puts the previous one back on
// every way out of the test.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::wstring& folder)
    {
        GetCurrentDirectoryW(MAX_PATH, previous_);
        SetCurrentDirectoryW(folder.c_str());
    }
    ~CurrentFolder() { SetCurrentDirectoryW(previous_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    wchar_t previous_[MAX_PATH] = {};
};

// What a linked image's name may open: files on a drive, named relative to the drawing (not to the
// current folder), by a drive path or a file: URL; never a network path, a device, another scheme,
// or a file beyond the size of a drawing.
TEST(RenderToDisplayBitmap, LinkedImagesOpenOnlyLocalFiles)
{
    TempDir dir;
    const std::wstring png = dir.Write(L"red.png", RedPng());
    std::string url = "file:///" + Narrow(png);
    std::replace(url.begin(), url.end(), '\\', '/');
    // More than a drawing may have, with a PNG's signature.
    dir.Write(L"huge.png", RedPng().substr(0, 8) + std::string((32u << 20) + 1, '\0'));
    TempDir elsewhere;
    const CurrentFolder inside(elsewhere.path());
    struct Case {
        std::string href;
        COLORREF expected;
    };
    const Case cases[] = {
        {"red.png", kRed},
        {" ./missing/../red.png ", kRed},
        {Narrow(png), kRed},
        {url, kRed},
        {"file://localhost/" + url.substr(8), kRed},
        {"r%65d.png", kRed},
        {"huge.png", kWhite},
        {"\\\\localhost\\c$\\" + Narrow(png).substr(3), kWhite},
        {"//localhost/c$/" + Narrow(png).substr(3), kWhite},
        {"file://server/share/red.png", kWhite},
        {"file:////localhost/c$/red.png", kWhite},
        {"%5C%5Clocalhost%5Cc$%5Cred.png", kWhite},
        {"\\\\?\\" + Narrow(png), kWhite},
        {"\\\\.\\" + Narrow(png), kWhite},
        {"CON", kWhite},
        {"nul.png", kWhite},
        {"COM1.png", kWhite},
        {"http://localhost/red.png", kWhite},
        {"smb://localhost/c$/red.png", kWhite},
        {Narrow(png).substr(0, 2) + "red.png", kWhite},
        {"red.png:stream", kWhite},
    };
    for (const Case& c : cases) {
        Render r;
        RenderFile(dir.Write(L"linked.svg", ImageSvg(c.href)), 16, 16, &r);
        ASSERT_TRUE(r.bitmap) << c.href;
        EXPECT_EQ(r.view.Pixel(8, 8), c.expected) << c.href;
    }
}

// A linked drawing is drawn as vectors; one that links back to a drawing on the way to it (A links B
// links A, or itself) draws the rest and ends.
TEST(RenderToDisplayBitmap, LinkedDrawingsDrawWithoutLoops)
{
    TempDir dir;
    dir.Write(L"b.svg", Svg("16", "16",
                            "<rect width='16' height='16' fill='red'/><image width='16' height='16' href='a.svg'/>"
                            "<image width='16' height='16' href='b.svg'/>"));
    const std::wstring a = dir.Write(L"a.svg", ImageSvg("b.svg"));
    Render r;
    RenderFile(a, 16, 16, &r);
    ASSERT_TRUE(r.bitmap);
    EXPECT_EQ(r.view.Pixel(8, 8), kRed);
}

// Records what RenderFileInBands hands a target: the bands' places and one pixel of each of their
// rows, and stops at a band or declines the drawing when told to.
class RecordingTarget final : public BandTarget {
public:
    int bandRows = 4;
    int stopAt = -1;      // the band whose Take answers false
    bool decline = false; // Begin answers false
    bool endAnswer = true;

    DrawingSize natural;
    std::vector<DisplayBand> bands;
    std::vector<std::pair<COLORREF, COLORREF>> rows;  // the left and right half of each drawn row
    int ends = 0;
    bool complete = false;

    bool Begin(DrawingSize own, BandedPicture* picture) override
    {
        natural = own;
        *picture = {32, 10, bandRows};
        return !decline;
    }
    bool Take(const DisplayBand& band) override
    {
        bands.push_back(band);
        for (int y = 0; y < band.drawn; ++y) {
            const uint8_t* row = band.bits + static_cast<size_t>(y) * band.stride;
            rows.emplace_back(RGB(row[2], row[1], row[0]), RGB(row[3 * 31 + 2], row[3 * 31 + 1], row[3 * 31]));
        }
        return static_cast<int>(bands.size()) - 1 != stopAt;
    }
    bool End(bool all) override
    {
        ++ends;
        complete = all;
        return endAnswer;
    }
};

// Bands of four rows of a picture ten rows high: each band's rows and the next band's first, laid
// on the background; the answer is End's.
// A drawing as large as the window (width="100%") fills the box whether it is still or plays: the
// frames of an animated one are rendered from the parsed drawing the viewer keeps.
TEST(RenderToDisplayBitmap, PercentSizedRootFillsTheBoxStillOrPlaying)
{
    const char* const animation[] = {"", "<animate attributeName='opacity' from='1' to='0.9' dur='1s'/>"};
    for (const char* animate : animation) {
        SCOPED_TRACE(animate);
        TempDir dir;
        const std::wstring path = dir.Write(
            L"percent.svg", std::string("<svg xmlns='http://www.w3.org/2000/svg' width='100%' height='100%' "
                                        "viewBox='0 0 10 5'><rect width='10' height='5' fill='red'>") +
                                animate + "</rect></svg>");
        DisplayOptions options;
        options.allowEnlarge = false;
        int width = kUnwritten, height = kUnwritten;
        HBITMAP bitmap = nullptr;
        if (*animate) {
            uint32_t size = 0;
            std::unique_ptr<uint8_t[]> text = ReadDrawingText(path.c_str(), &size);
            std::unique_ptr<AnimatedDrawing> drawing = ParseAnimatedText(std::move(text), size, path.c_str());
            ASSERT_TRUE(drawing);
            bitmap = RenderAnimatedToDisplayBitmap(*drawing, 0.5, 40, 40, options, &width, &height);
            ReleaseAnimatedDrawing(std::move(drawing));
        } else {
            bitmap = RenderToDisplayBitmap(path.c_str(), 40, 40, options, &width, &height);
        }
        ASSERT_TRUE(bitmap);
        DeleteObject(bitmap);
        EXPECT_EQ(40, width);
        EXPECT_EQ(20, height);
    }
}

TEST(RenderFileInBands, HandsEveryBandWithTheRowAfterIt)
{
    TempDir dir;
    const std::wstring path = dir.Write(L"half.svg", kHalfRed);
    RecordingTarget target;
    ASSERT_TRUE(RenderFileInBands(path.c_str(), RGB(0, 0, 255), target));
    EXPECT_EQ(target.natural.width, 32.0f);
    EXPECT_EQ(target.natural.height, 16.0f);
    ASSERT_EQ(target.bands.size(), 3u);
    const int tops[] = {0, 4, 8}, counts[] = {4, 4, 2}, drawn[] = {5, 5, 2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(target.bands[i].width, 32);
        EXPECT_EQ(target.bands[i].height, 10);
        EXPECT_EQ(target.bands[i].top, tops[i]);
        EXPECT_EQ(target.bands[i].rows, counts[i]);
        EXPECT_EQ(target.bands[i].drawn, drawn[i]);
        EXPECT_EQ(target.bands[i].stride, DisplayRowStride(32));
    }
    ASSERT_EQ(target.rows.size(), 12u);
    for (const auto& row : target.rows) {
        EXPECT_EQ(row.first, kRed);
        EXPECT_EQ(row.second, RGB(0, 0, 255));
    }
    EXPECT_EQ(target.ends, 1);
    EXPECT_TRUE(target.complete);

    RecordingTarget refusing;
    refusing.endAnswer = false;
    EXPECT_FALSE(RenderFileInBands(path.c_str(), kWhite, refusing));
    EXPECT_TRUE(refusing.complete);
}

// Printing renders in bands from the file's path: its linked images are found beside it too.
TEST(RenderFileInBands, LinkedImageShows)
{
    TempDir dir;
    dir.Write(L"red.png", RedPng());
    const std::wstring path = dir.Write(
        L"linked.svg", Svg("32", "16", "<image width='16' height='16' preserveAspectRatio='none' href='red.png'/>"));
    RecordingTarget target;
    ASSERT_TRUE(RenderFileInBands(path.c_str(), RGB(0, 0, 255), target));
    ASSERT_FALSE(target.rows.empty());
    for (const auto& row : target.rows) {
        EXPECT_EQ(row.first, kRed);
        EXPECT_EQ(row.second, RGB(0, 0, 255));
    }
}

// A target that stops takes no more bands and ends incomplete; one that declines, or a file without
// a drawing, gets no band and no end.
TEST(RenderFileInBands, StopsDeclinesAndFails)
{
    TempDir dir;
    const std::wstring path = dir.Write(L"half.svg", kHalfRed);
    RecordingTarget stopping;
    stopping.stopAt = 1;
    EXPECT_TRUE(RenderFileInBands(path.c_str(), kWhite, stopping));
    EXPECT_EQ(stopping.bands.size(), 2u);
    EXPECT_EQ(stopping.ends, 1);
    EXPECT_FALSE(stopping.complete);

    RecordingTarget declining;
    declining.decline = true;
    EXPECT_FALSE(RenderFileInBands(path.c_str(), kWhite, declining));
    EXPECT_TRUE(declining.bands.empty());
    EXPECT_EQ(declining.ends, 0);

    for (const std::wstring& none : {dir.Write(L"flat.svg", Svg("0", "50")), dir.File(L"missing.svg")}) {
        RecordingTarget target;
        EXPECT_FALSE(RenderFileInBands(none.c_str(), kWhite, target));
        EXPECT_EQ(target.natural.width, 0.0f);
        EXPECT_EQ(target.ends, 0);
    }
}

// The library linked in is the one whose header the code was compiled against, of the 3.x series.
TEST(Lunasvg, LinkedLibraryMatchesItsHeader)
{
    std::printf("lunasvg %s\n", lunasvg_version_string());
    EXPECT_EQ(lunasvg_version(), LUNASVG_VERSION);
    EXPECT_EQ(lunasvg_version() / 10000, 3);
}

} // namespace
