// The viewer's renders on its worker, through real messages: what the window shows while a render is
// on its way, which results it takes, and what a cancelled or failed render leaves behind. The
// window takes a result only when its message is handled, so a test that does not pump messages
// sees the window as it is before the picture arrives, however fast the worker was.
#include "render/raster.h"
#include "render/render_worker.h"
#include "viewer/viewer_fixture.h"
#include "viewer/viewer_paint.h"

#include <psapi.h>

#include <cstring>
#include <tuple>

namespace {

// Left half red, right half blue.
std::string Halves(int width, int height)
{
    const std::string w = std::to_string(width / 2);
    return Svg(std::to_string(width), std::to_string(height),
               "<rect width='" + w + "' height='" + std::to_string(height) + "' fill='#ff0000'/><rect x='" + w +
                   "' width='" + w + "' height='" + std::to_string(height) + "' fill='#0000ff'/>");
}

double CommittedBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.PagefileUsage);
}

using ViewerRenderTest = ViewerFixture;

// A zoom step changes the view at once, the old picture scaled to its new size; the sharp picture
// replaces it when its render has arrived, and it is what a synchronous render gives.
TEST_F(ViewerRenderTest, ZoomShowsTheScaledPictureAtOnceAndTheSharpOneLater)
{
    const std::wstring path = dir_.Write(L"halves.svg", Halves(200, 100));
    ASSERT_TRUE(Load(path));
    TakeFits();
    const HBITMAP before = State()->bitmap;
    // From the natural size, 200 of 400: zoom 0.5, one step to 0.55, 220 x 110 centred at (90, 95).
    SendMessageW(viewer_, WM_KEYDOWN, VK_ADD, 1);
    EXPECT_TRUE(State()->rendering);
    EXPECT_EQ(State()->bitmap, before);
    EXPECT_EQ(State()->bitmapWidth, 220);
    EXPECT_EQ(State()->bitmapHeight, 110);
    EXPECT_EQ(State()->renderedWidth, 200);
    EXPECT_EQ(TakeFits(), std::vector<int>{0}) << "the host hears of the step at once";
    RECT label;
    EXPECT_TRUE(ZoomLabelRect(viewer_, State(), &label));
    // The scaled picture covers the new size, the halves where the sharp one will have them.
    for (const auto& [x, y, colour] : std::vector<std::tuple<int, int, COLORREF>>{
             {92, 97, RGB(255, 0, 0)}, {307, 202, RGB(0, 0, 255)}, {190, 150, RGB(255, 0, 0)},
             {210, 150, RGB(0, 0, 255)}, {88, 150, RGB(255, 255, 255)}, {312, 150, RGB(255, 255, 255)}})
        EXPECT_EQ(PixelAt(x, y), colour) << x << ", " << y;

    Settle();
    EXPECT_FALSE(State()->rendering);
    EXPECT_NE(State()->bitmap, before);
    EXPECT_EQ(GetObjectType(before), 0u) << "the old picture was not deleted";
    EXPECT_EQ(State()->renderedWidth, 220);
    EXPECT_EQ(State()->bitmapWidth, 220);
    EXPECT_EQ(PixelAt(90, 95), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(309, 204), RGB(0, 0, 255));

    // Byte for byte what the file gives rendered on the window's own thread.
    int width = 0, height = 0;
    DisplayOptions options;
    options.allowEnlarge = true;
    HBITMAP direct = RenderToDisplayBitmap(path.c_str(), 220, 110, options, &width, &height);
    ASSERT_TRUE(direct);
    DibView shown, expected;
    ASSERT_TRUE(ViewDib(State()->bitmap, &shown));
    ASSERT_TRUE(ViewDib(direct, &expected));
    ASSERT_EQ(shown.width, expected.width);
    ASSERT_EQ(shown.height, expected.height);
    EXPECT_EQ(0, std::memcmp(shown.bits, expected.bits, static_cast<size_t>(shown.rowBytes) * shown.height));
    DeleteObject(direct);
}

// A result that is no longer the newest is dropped where it is, and only the newest is taken: the
// picture in the end is the second step's, and no bitmap is left over.
TEST_F(ViewerRenderTest, OnlyTheNewestResultIsTaken)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(1000, 750))));
    Settle();
    const ProcessResources start = MeasureProcessResources();
    const unsigned renders = State()->renders;
    SendMessageW(viewer_, WM_KEYDOWN, VK_ADD, 1);
    // Its result is ready, its message queued: then the second step.
    ASSERT_TRUE(WaitForRenderResult(*State()->worker, std::chrono::milliseconds(kPatientBudgetMs)));
    SendMessageW(viewer_, WM_KEYDOWN, VK_ADD, 1);
    const int wanted = State()->bitmapWidth;
    Pump();
    EXPECT_EQ(State()->bitmapWidth, wanted);
    Settle();
    EXPECT_EQ(State()->renders, renders + 2);
    EXPECT_EQ(State()->renderedWidth, wanted);
    EXPECT_EQ(MeasureProcessResources().gdiObjects, start.gdiObjects);
}

// Another file while the first renders: the render stops, and the new file's picture comes.
TEST_F(ViewerRenderTest, AnotherFileWhileRenderingCancelsAndShowsTheNewOne)
{
    ASSERT_TRUE(Load(dir_.Write(L"slow.svg", SlowDrawing(8192, 2000))));
    ShowActualSize(State(), viewer_, 200, 150);
    ASSERT_TRUE(State()->rendering);
    SetFirstPictureBudget(0);
    std::wstring next = dir_.Write(L"next.svg", Drawing(40, 20));
    EXPECT_EQ(ListLoadNextW(parent_, viewer_, &next[0], 0), LISTPLUGIN_OK);
    // The slow render of thousands of large circles at 8192 x 8192 would take minutes.
    ASSERT_TRUE(PumpUntil([&] { return !State()->rendering; }, 60000));
    ASSERT_TRUE(State()->bitmap);
    EXPECT_EQ(State()->bitmapWidth, 40);
    EXPECT_EQ(PixelAt(200, 150), RGB(255, 0, 0));
}

// While a file's first picture is on its way the window says so, quietly, with the settings button
// alone; a file that gives no picture says so once its render has ended.
TEST_F(ViewerRenderTest, FirstPictureOnItsWayShowsRendering)
{
    SetFirstPictureBudget(0);
    ASSERT_TRUE(Load(dir_.Write(L"slow.svg", SlowDrawing(4096, 3000))));
    EXPECT_TRUE(State()->rendering);
    EXPECT_FALSE(State()->bitmap);
    EXPECT_TRUE(GetPropW(viewer_, kRenderingProperty));
    EXPECT_TRUE(AnyPixelOtherThan({140, 140, 260, 160}, RGB(255, 255, 255))) << "no text";
    // Nothing to zoom yet.
    SendMessageW(viewer_, WM_KEYDOWN, VK_ADD, 1);
    EXPECT_EQ(State()->zoom, 1.0f);
    std::wstring broken = dir_.Write(L"broken.svg", "<svg");
    // Whether its failure is known within a wait of 0 ms is a race, and so is the answer.
    ListLoadNextW(parent_, viewer_, &broken[0], 0);
    ASSERT_TRUE(PumpUntil([&] { return !State()->rendering; }, 60000));
    EXPECT_FALSE(State()->bitmap);
    EXPECT_FALSE(GetPropW(viewer_, kRenderingProperty));
    EXPECT_TRUE(AnyPixelOtherThan({140, 140, 260, 160}, RGB(255, 255, 255))) << "no placeholder";
}

// A render that gives no picture (here the file went bad since the last one) leaves the picture the
// window had and goes back to its view; the host hears that the view is fitted again.
TEST_F(ViewerRenderTest, FailedRenderKeepsThePreviousPictureAndItsView)
{
    const std::wstring path = dir_.Write(L"d.svg", Drawing(100, 50));
    ASSERT_TRUE(Load(path));
    TakeFits();
    const HBITMAP picture = State()->bitmap;
    dir_.Write(L"d.svg", "broken now");
    SendMessageW(viewer_, WM_KEYDOWN, VK_ADD, 1);
    EXPECT_EQ(State()->bitmapWidth, 110);
    Settle();
    EXPECT_EQ(State()->bitmap, picture);
    EXPECT_EQ(State()->bitmapWidth, 100);
    EXPECT_EQ(State()->renderedWidth, 100);
    EXPECT_TRUE(State()->shrinkOnly);
    EXPECT_EQ(State()->zoom, 1.0f);
    EXPECT_EQ(TakeFits(), (std::vector<int>{0, 1}));
    EXPECT_EQ(PixelAt(200, 150), RGB(255, 0, 0));
}

// Closing the window in the middle of a render at the largest size stops the render: its thread
// ends, and the memory the render took (a quarter of a gigabyte for its pixels alone) comes back.
TEST_F(ViewerRenderTest, ClosingStopsTheRenderAndItsMemoryComesBack)
{
    ASSERT_TRUE(Load(dir_.Write(L"slow.svg", SlowDrawing(8192, 2000))));
    const double before = CommittedBytes();
    ShowActualSize(State(), viewer_, 200, 150);
    ASSERT_TRUE(State()->rendering);
    // Under way: the picture's 8192 x 8192 pixels are taken.
    ASSERT_TRUE(PumpUntil([&] { return CommittedBytes() > before + 200.0 * (1 << 20); }, 60000));
    ListCloseWindow(viewer_);
    EXPECT_FALSE(IsWindow(viewer_));
    // The whole render would take minutes.
    EXPECT_TRUE(AllWorkersEnded(60000));
    EXPECT_LT(CommittedBytes(), before + 32.0 * (1 << 20));
}

} // namespace
