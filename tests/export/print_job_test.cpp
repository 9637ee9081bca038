// Printing onto a device context: the bands that reach it, and a device that refuses the job.
#include "export/print_job.h"

#include "render/band_threads.h"
#include "render/composite.h"
#include "render/raster.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr uint32_t kUntouched = 0x00FF00FF;

// Translucent shapes over nothing, a stroke across the whole height and a shallow edge that every
// band boundary cuts.
std::string Drawing()
{
    return Svg("120", "90",
               "<rect width='120' height='90' fill='#08f' fill-opacity='0.3'/>"
               "<path d='M0 80L120 10' stroke='#c20' stroke-width='3'/>"
               "<circle cx='40' cy='45' r='30' fill='#093' opacity='0.6'/>"
               "<text x='62' y='70' font-family='sans-serif' font-size='18'>Print</text>");
}

// A 32-bit top-down DIB section selected into a memory device context, filled with kUntouched.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        previous_ = SelectObject(dc_, bitmap_);
        std::fill(bits_, bits_ + static_cast<size_t>(width) * height, kUntouched);
    }
    ~Canvas()
    {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // 0x00RRGGBB, as a 32-bit DIB holds it.
    uint32_t Pixel(int x, int y) const
    {
        GdiFlush();
        return bits_[static_cast<size_t>(y) * width_ + x] & 0x00FFFFFF;
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t* bits_ = nullptr;
};

// The drawing rendered whole at the size, laid on white as a 24-bit display buffer.
std::vector<uint8_t> WholeOnWhite(const std::wstring& path, int width, int height)
{
    const Picture whole = RenderFilePicture(path.c_str(), ExactPicture(width, height));
    EXPECT_FALSE(whole.empty());
    std::vector<uint8_t> rows(DisplayRowStride(width) * height);
    if (!whole.empty())
        CompositePremultipliedToDisplay(whole.data(), whole.stride(), rows.data(), DisplayRowStride(width), width,
                                        height, RGB(255, 255, 255), false, false);
    return rows;
}

int ChannelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8)
        largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return largest;
}

class DrawInBandsTest : public testing::TestWithParam<int> {};

// Bands of a few rows each, on several threads, put the whole render onto the target, and nothing
// anywhere else.
TEST_P(DrawInBandsTest, BandsPutTheWholeDrawingOnTheTargetOnly)
{
    TempDir folder;
    const std::wstring drawing = folder.Write(L"drawing.svg", Drawing());
    Canvas canvas(420, 330);
    const PrintPlacement placement = PlaceOnPage(120, 90, {10, 20, 400, 300});
    ASSERT_EQ(placement.renderWidth, 400);
    ASSERT_EQ(placement.renderHeight, 300);
    const int rowsPerBand = GetParam();
    BandThreads threads = BandThreadsFor();
    threads.count = 2;
    ASSERT_TRUE(DrawInBands(canvas.dc(), drawing.c_str(), placement, PrintRowBytes(400) * rowsPerBand, &threads));

    const std::vector<uint8_t> whole = WholeOnWhite(drawing, 400, 300);
    int largest = 0;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const bool inside = x >= 10 && x < 410 && y >= 20 && y < 320;
            if (!inside) {
                ASSERT_EQ(canvas.Pixel(x, y), kUntouched) << x << "," << y;
                continue;
            }
            const uint8_t* expected = &whole[(y - 20) * DisplayRowStride(400) + (x - 10) * 3];
            const uint32_t rgb = (expected[2] << 16) | (expected[1] << 8) | expected[0];
            largest = std::max(largest, ChannelDifference(canvas.Pixel(x, y), rgb));
        }
    EXPECT_LE(largest, 4) << "bands of " << rowsPerBand << " rows";
}

INSTANTIATE_TEST_SUITE_P(RowsPerBand, DrawInBandsTest, testing::Values(1, 7, 64, 300));

// A render smaller than its target is stretched onto it band by band: every row of the target is
// covered, none outside it.
TEST(DrawInBands, StretchedBandsLeaveNoGap)
{
    TempDir folder;
    const std::wstring drawing = folder.Write(L"drawing.svg", Drawing());
    Canvas canvas(420, 330);
    PrintPlacement placement = PlaceOnPage(120, 90, {10, 20, 400, 300});
    placement.renderWidth = 160;
    placement.renderHeight = 120;
    ASSERT_TRUE(DrawInBands(canvas.dc(), drawing.c_str(), placement, PrintRowBytes(160) * 7));
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const bool inside = x >= 10 && x < 410 && y >= 20 && y < 320;
            ASSERT_EQ(canvas.Pixel(x, y) == kUntouched, !inside) << x << "," << y;
        }
}

// A device that is no printer refuses the job; so does a drawing without a picture, before any job.
TEST(PrintDrawing, RefusedJobsFail)
{
    TempDir folder;
    Canvas canvas(64, 64);
    const std::wstring drawing = folder.Write(L"drawing.svg", Drawing());
    EXPECT_FALSE(PrintDrawing(canvas.dc(), drawing.c_str(), L"drawing.svg", {0, 0, 0, 0}));
    EXPECT_EQ(canvas.Pixel(32, 32), kUntouched);
    const std::wstring broken = folder.Write(L"broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'");
    EXPECT_FALSE(PrintDrawing(canvas.dc(), broken.c_str(), L"broken.svg", {0, 0, 0, 0}));
    EXPECT_FALSE(PrintDrawing(canvas.dc(), folder.File(L"missing.svg").c_str(), L"missing.svg", {0, 0, 0, 0}));
}

TEST(PrintJobName, IsTheFilePart)
{
    EXPECT_STREQ(PrintJobName(L"C:\\drawings\\map.svg"), L"map.svg");
    EXPECT_STREQ(PrintJobName(L"Z:/tmp/x/plan.svgz"), L"plan.svgz");
    EXPECT_STREQ(PrintJobName(L"plain.svg"), L"plain.svg");
    EXPECT_STREQ(PrintJobName(L"C:\\folder\\"), L"");
}

} // namespace
