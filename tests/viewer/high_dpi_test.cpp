// The viewer window on a screen scaled above 100 %: toolbar, hit test, notice bar and cursors at
// the window's DPI. Run by tests/viewer/high_dpi_test.py in prefixes set to 144 and 192 DPI, which
// names the DPI in LUMETRA_TEST_DPI; skipped otherwise.
#include "viewer/cursors.h"
#include "viewer/toolbar_math.h"
#include "viewer/viewer_paint.h"
#include "viewer_fixture.h"

#include <cstdlib>

namespace {

class HighDpiTest : public ViewerFixture {
  protected:
    // The file manager is DPI-aware; without that a window gets a stretched 96 DPI.
    static void SetUpTestSuite()
    {
        SetProcessDPIAware();
        ViewerFixture::SetUpTestSuite();
    }

    void SetUp() override
    {
        const char* dpi = std::getenv("LUMETRA_TEST_DPI");
        if (!dpi)
            GTEST_SKIP() << "runs in a prefix of a higher DPI only";
        dpi_ = std::atoi(dpi);
        ViewerFixture::SetUp();
    }

    int S(int length) const { return ScaleToDpi(length, dpi_); }

    POINT Centre(ToolbarButton button) const
    {
        const ButtonRect r = ToolbarButtonRect(400, button, dpi_);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    int dpi_ = kBaseDpi;
};

TEST_F(HighDpiTest, ToolbarAndNoticeBarScaleAndAreHitWhereDrawn)
{
    ASSERT_TRUE(Load(dir_.Write(L"a.svg", Drawing(100, 50, kAnimate))));
    ASSERT_EQ(State()->dpi, dpi_);
    ASSERT_EQ(WindowDpi(viewer_), dpi_);
    TakeFits();

    // Frames at the scaled rectangles, twice the size at 192 and as far from the top-right corner.
    for (const ToolbarButton button : {ToolbarButton::ZoomIn, ToolbarButton::Settings}) {
        const ButtonRect r = ToolbarButtonRect(400, button, dpi_);
        EXPECT_EQ(r.right - r.left, S(28));
        EXPECT_EQ(PixelAt(r.left, (r.top + r.bottom) / 2), LightPalette.buttonBorder);
        EXPECT_EQ(PixelAt(r.right - 1, (r.top + r.bottom) / 2), LightPalette.buttonBorder);
        EXPECT_EQ(PixelAt((r.left + r.right) / 2, r.top), LightPalette.buttonBorder);
        EXPECT_NE(PixelAt(r.left - 1, (r.top + r.bottom) / 2), LightPalette.buttonBorder);
        EXPECT_NE(PixelAt(r.right, (r.top + r.bottom) / 2), LightPalette.buttonBorder);
    }

    // The notice bar: the image area ends above it, and its text fills more rows than at 96 DPI.
    EXPECT_EQ(State()->viewHeight, 300 - S(20));
    int textRows = 0;
    for (int y = 300 - S(20); y < 300; ++y)
        textRows += AnyPixelOtherThan({0, y, 400, y + 1}, LightPalette.background) ? 1 : 0;
    EXPECT_GT(textRows, 11);

    // Clicks land on the buttons where they are drawn.
    const POINT zoomIn = Centre(ToolbarButton::ZoomIn);
    SendMessageW(viewer_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(zoomIn.x, zoomIn.y));
    SendMessageW(viewer_, WM_LBUTTONUP, 0, MAKELPARAM(zoomIn.x, zoomIn.y));
    EXPECT_FALSE(State()->dragging);
    EXPECT_EQ(TakeFits(), std::vector<int>{0});
    const POINT fit = Centre(ToolbarButton::Fit);
    SendMessageW(viewer_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fit.x, fit.y));
    SendMessageW(viewer_, WM_LBUTTONUP, 0, MAKELPARAM(fit.x, fit.y));
    EXPECT_EQ(TakeFits(), std::vector<int>{1});
    EXPECT_FALSE(State()->shrinkOnly);
}

// The checkerboard's squares grow with the screen as the toolbar does, and so does the zoom label.
TEST_F(HighDpiTest, CheckerSquaresAndZoomLabelScale)
{
    GetDisplaySettings().store(DisplaySettings{ColorTheme::AlwaysLight, true});
    // Transparent but for one pixel, at its natural size filling the window from its corner.
    ASSERT_TRUE(Load(dir_.Write(L"clear.svg", Svg("400", "300", "<rect width='1' height='1' fill='red'/>"))));
    ASSERT_EQ(State()->bitmapWidth, 400);
    const int cell = S(8);
    EXPECT_EQ(PixelAt(cell - 1, 2), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(cell, 2), RGB(192, 192, 192));
    EXPECT_EQ(PixelAt(2, cell), RGB(192, 192, 192));
    EXPECT_EQ(PixelAt(cell, cell), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(2 * cell, 2), RGB(255, 255, 255));

    SendMessageW(viewer_, WM_KEYDOWN, 'F', 1);
    RECT label;
    ASSERT_TRUE(ZoomLabelRect(viewer_, State(), &label));
    EXPECT_EQ(label.left, S(8));
    EXPECT_EQ(label.bottom, 300 - S(8));
    // The notice font at this DPI: taller than 96 DPI's 13 pixels by the same factor.
    EXPECT_GE(label.bottom - label.top, S(13));
}

TEST_F(HighDpiTest, HandCursorsComeAtTheSystemsSize)
{
    const int size = GetSystemMetrics(SM_CXCURSOR);
    ASSERT_EQ(size, S(32));
    for (HCURSOR cursor : {GetHandCursors().closed, GetHandCursors().open}) {
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(cursor, &info));
        BITMAP colour = {};
        ASSERT_TRUE(info.hbmColor);
        GetObjectW(info.hbmColor, sizeof(colour), &colour);
        EXPECT_EQ(colour.bmWidth, size);
        EXPECT_EQ(colour.bmHeight, size);
        // The image drawn for that size, not the small one stretched: its hotspot is its own.
        EXPECT_EQ(info.xHotspot, static_cast<DWORD>((11 * 2 + 1) * size / 64));
        EXPECT_EQ(info.yHotspot, static_cast<DWORD>((12 * 2 + 1) * size / 64));
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
}

} // namespace
