// The viewer window through real messages: load, reload, commands, layout, zoom, theme, paint.
#include "export/export_image.h"
#include "support/alloc_hook.h"
#include "viewer/viewer_fixture.h"

#include <psapi.h>

namespace {

// Adds nothing to ViewerFixture; each test works through its viewer_, parent_ and dir_ and through
// the fixture's helpers. Going by these tests, the window area is 400 x 300, and each value
// TakeFits returns is one report to the host: 1 for a fitted view, 0 for a zoomed one.
class ViewerWindowTest : public ViewerFixture {};

// A 100 x 50 drawing in 400 x 300 stays at its natural size, so the margins are (400 - 100) / 2 =
// 150 and (300 - 50) / 2 = 125, and the last red pixel is at (249, 174). The last mouse position
// starts at the centre (200, 150), and the load reports one fitted view.
TEST_F(ViewerWindowTest, LoadShowsDrawingCentredWithoutEnlarging)
{
    ASSERT_TRUE(Load(dir_.Write(L"small.svg", Drawing(100, 50))));
    ViewerState* state = State();
    ASSERT_TRUE(state);
    EXPECT_EQ(GetParent(viewer_), parent_);
    EXPECT_EQ(GetFocus(), viewer_);
    EXPECT_TRUE(state->bitmap);
    EXPECT_EQ(state->bitmapWidth, 100);
    EXPECT_EQ(state->bitmapHeight, 50);
    EXPECT_EQ(state->viewWidth, 400);
    EXPECT_EQ(state->viewHeight, 300);
    EXPECT_EQ(state->zoom, 1.0f);
    EXPECT_TRUE(state->shrinkOnly);
    EXPECT_EQ(state->lastMouseX, 200);
    EXPECT_EQ(state->lastMouseY, 150);
    EXPECT_EQ(TakeFits(), std::vector<int>{1});
    // Centred: margins 150 and 125.
    EXPECT_EQ(PixelAt(150, 125), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(249, 174), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(149, 125), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(250, 175), RGB(255, 255, 255));
}

// 1000 x 500 scaled by 0.4 gives 400 x 200, leaving (300 - 200) / 2 = 50 rows above, so row 50 is
// the first red one and row 49 is still background.
TEST_F(ViewerWindowTest, LargeDrawingShrinksToFit)
{
    ASSERT_TRUE(Load(dir_.Write(L"large.svg", Drawing(1000, 500))));
    EXPECT_EQ(State()->bitmapWidth, 400);
    EXPECT_EQ(State()->bitmapHeight, 200);
    EXPECT_EQ(PixelAt(0, 50), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(0, 49), RGB(255, 255, 255));
}

// A file that gives no picture still reports a fitted view. The placeholder text falls in the
// middle band 140..260 x 140..160, and the upper left stays plain background.
TEST_F(ViewerWindowTest, UnreadableFileShowsPlaceholder)
{
    ASSERT_TRUE(Load(dir_.Write(L"bad.svg", "not a drawing")));
    EXPECT_FALSE(State()->bitmap);
    EXPECT_EQ(TakeFits(), std::vector<int>{1});
    EXPECT_TRUE(AnyPixelOtherThan({140, 140, 260, 160}, RGB(255, 255, 255))) << "no placeholder text";
    EXPECT_FALSE(AnyPixelOtherThan({0, 0, 200, 100}, RGB(255, 255, 255)));
}

// The notice bar takes the bottom 20 rows, so the view and the picture of a square drawing become
// 280 high. The bar's band is neither all background nor all drawing red.
TEST_F(ViewerWindowTest, AnimatedDrawingReservesNoticeBar)
{
    ASSERT_TRUE(Load(dir_.Write(L"animated.svg", Drawing(1000, 1000, kAnimate))));
    EXPECT_TRUE(State()->animated);
    EXPECT_EQ(State()->viewHeight, 280);
    EXPECT_EQ(State()->bitmapHeight, 280);
    EXPECT_TRUE(AnyPixelOtherThan({0, 282, 400, 298}, RGB(255, 255, 255))) << "no notice";
    EXPECT_TRUE(AnyPixelOtherThan({0, 282, 400, 298}, RGB(255, 0, 0)));
}

// With no picture, no bar is drawn: the bottom 20 rows stay background.
TEST_F(ViewerWindowTest, AnimatedFileWithoutPictureShowsNoNotice)
{
    ASSERT_TRUE(Load(dir_.Write(L"animated-bad.svg", "<svg " + kAnimate)));
    EXPECT_TRUE(State()->animated);
    EXPECT_FALSE(State()->bitmap);
    EXPECT_FALSE(AnyPixelOtherThan({0, 280, 400, 300}, RGB(255, 255, 255)));
    // The placeholder is centred in the whole client area, notice bar included.
    EXPECT_TRUE(AnyPixelOtherThan({140, 140, 260, 160}, RGB(255, 255, 255)));
}

// 32 x 16 centred in 400 x 300 starts at ((400 - 32) / 2, (300 - 16) / 2) = (184, 142). The
// transparent right half shows the checkerboard, whose shades differ between columns 200 and 208,
// and the dark background shows at (5, 5).
TEST_F(ViewerWindowTest, DarkThemeAndCheckerboardPaint)
{
    GetDisplaySettings().store(DisplaySettings{ColorTheme::AlwaysDark, true});
    // Left half opaque, right half transparent.
    ASSERT_TRUE(Load(dir_.Write(L"half.svg", Svg("32", "16", "<rect width='16' height='16' fill='#00ff00'/>"))));
    EXPECT_TRUE(State()->dark);
    EXPECT_TRUE(State()->checkerboard);
    // 32 x 16 centred in 400 x 300: bitmap origin at (184, 142).
    EXPECT_EQ(PixelAt(5, 5), RGB(0x24, 0x24, 0x24));
    EXPECT_EQ(PixelAt(184, 142), RGB(0, 255, 0));
    EXPECT_EQ(PixelAt(184 + 16, 142), RGB(112, 112, 112));
    EXPECT_EQ(PixelAt(184 + 24, 142), RGB(72, 72, 72));
}

// hostDark always mirrors the host flag, but dark takes it only under FollowHost; AlwaysLight and
// AlwaysDark override it.
TEST_F(ViewerWindowTest, HostDarkFlagCountsUnderFollowHostOnly)
{
    struct Case {
        ColorTheme theme;
        int flags;
        bool dark;
    } cases[] = {{ColorTheme::FollowHost, lcp_darkmode, true},
                 {ColorTheme::FollowHost, 0, false},
                 {ColorTheme::AlwaysLight, lcp_darkmode, false},
                 {ColorTheme::AlwaysDark, 0, true}};
    const std::wstring path = dir_.Write(L"d.svg", Drawing(10, 10));
    for (const Case& c : cases) {
        GetDisplaySettings().store(DisplaySettings{c.theme, false});
        ASSERT_TRUE(Load(path, c.flags));
        EXPECT_EQ(State()->hostDark, c.flags != 0);
        EXPECT_EQ(State()->dark, c.dark) << static_cast<int>(c.theme) << " flags " << c.flags;
        // Each case opens its own window with Load and closes it before the next case.
        ListCloseWindow(viewer_);
    }
}

// Three zoom steps are taken first, so the later checks show that a reload clears zoom, scroll and
// shrinkOnly.
TEST_F(ViewerWindowTest, ReloadSwitchesFilesAndResetsView)
{
    const std::wstring good = dir_.Write(L"good.svg", Drawing(100, 50));
    std::wstring bad = dir_.Write(L"bad.svg", "<nope/>");
    std::wstring other = dir_.Write(L"other.svg", Drawing(40, 40));
    ASSERT_TRUE(Load(good));
    ApplyZoom(State(), viewer_, 3, 200, 150);
    TakeFits();

    // A bad file is an error, yet the window takes its path, drops the old picture and reports a
    // fitted view.
    EXPECT_EQ(ListLoadNextW(parent_, viewer_, &bad[0], 0), LISTPLUGIN_ERROR);
    EXPECT_FALSE(State()->bitmap);
    EXPECT_EQ(State()->path, bad);
    EXPECT_EQ(TakeFits(), std::vector<int>{1});

    EXPECT_EQ(ListLoadNextW(parent_, viewer_, &other[0], 0), LISTPLUGIN_OK);
    EXPECT_EQ(State()->bitmapWidth, 40);
    EXPECT_EQ(State()->zoom, 1.0f);
    EXPECT_TRUE(State()->shrinkOnly);
    EXPECT_EQ(State()->scrollX, 0);
    EXPECT_EQ(TakeFits(), std::vector<int>{1});
    EXPECT_EQ(PixelAt(200, 150), RGB(255, 0, 0));

    // The 8-bit entry points convert the name and do the same.
    std::string ansi = Narrow(good);
    // The string is narrowed to bytes and passed through the 8-bit entry point, which loads the
    // same drawing again.
    EXPECT_EQ(ListLoadNext(parent_, viewer_, &ansi[0], 0), LISTPLUGIN_OK);
    EXPECT_EQ(State()->bitmapWidth, 100);
}

// parent_ carries no viewer state. A reload through it is an error, while a command sent to it
// still answers OK and reports nothing.
TEST_F(ViewerWindowTest, ReloadWithoutStateFails)
{
    std::wstring path = dir_.Write(L"x.svg", Drawing(10, 10));
    EXPECT_EQ(ListLoadNextW(parent_, parent_, &path[0], 0), LISTPLUGIN_ERROR);
    EXPECT_EQ(ListSendCommand(parent_, lc_newparams, lcp_fittowindow), LISTPLUGIN_OK);
    EXPECT_TRUE(TakeFits().empty());
}

// Writes bytes to a new file under a name of any length.
void WriteLongFile(const std::wstring& name, const std::string& bytes)
{
    // CREATE_NEW fails if the file exists. The ASSERT can only return from a function that returns
    // nothing, which is why the helper has no result.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

TEST_F(ViewerWindowTest, LongPathIsShownReloadedExportedAndCopiedWhole)
{
    // Drawings under names of over 300 characters, as the file manager passes them: the viewer,
    // a reload, the export and the copy all use the whole name, as the thumbnail does.
    std::wstring folder = dir_.path();
    for (const wchar_t letter : {L'a', L'b'}) {
        folder += L"\\" + std::wstring(100, letter);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    const std::wstring name = folder + L"\\" + std::wstring(100, L'c') + L".svg";
    const std::wstring other = folder + L"\\" + std::wstring(100, L'd') + L".svg";
    ASSERT_GT(name.size(), 300u);
    WriteLongFile(name, Drawing(10, 10, kAnimate));
    WriteLongFile(other, Drawing(40, 20));

    ASSERT_TRUE(Load(name));
    EXPECT_EQ(State()->path, name);
    EXPECT_TRUE(State()->animated);
    EXPECT_TRUE(State()->bitmap);
    EXPECT_EQ(State()->bitmapWidth, 10);

    std::wstring reload = other;
    EXPECT_EQ(ListLoadNextW(parent_, viewer_, &reload[0], 0), LISTPLUGIN_OK);
    EXPECT_EQ(State()->path, other);
    EXPECT_EQ(State()->bitmapWidth, 40);

    const std::wstring target = dir_.File(L"long.png");
    EXPECT_TRUE(ExportImage(State()->path.c_str(), target.c_str(), 40, 20, false));
    EXPECT_EQ(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(ListSendCommand(viewer_, lc_copy, 0), LISTPLUGIN_OK);
}

// FollowHost is set so that the host's dark flag sent with lc_newparams changes the theme.
TEST_F(ViewerWindowTest, HostCommands)
{
    GetDisplaySettings().store(DisplaySettings{ColorTheme::FollowHost, false});
    ASSERT_TRUE(Load(dir_.Write(L"small.svg", Drawing(100, 50))));
    TakeFits();

    // Another command, or new parameters with nothing changed: nothing happens.
    EXPECT_EQ(ListSendCommand(viewer_, 3, lcp_fittowindow), LISTPLUGIN_OK);
    EXPECT_EQ(ListSendCommand(viewer_, lc_newparams, 0), LISTPLUGIN_OK);
    EXPECT_TRUE(State()->shrinkOnly);
    EXPECT_TRUE(TakeFits().empty());

    // A change of the dark flag refreshes the theme and ignores the fit flag sent with it.
    EXPECT_EQ(ListSendCommand(viewer_, lc_newparams, lcp_darkmode | lcp_fittowindow), LISTPLUGIN_OK);
    EXPECT_TRUE(State()->hostDark);
    EXPECT_TRUE(State()->dark);
    EXPECT_TRUE(State()->shrinkOnly);
    EXPECT_EQ(State()->bitmapWidth, 100);
    EXPECT_TRUE(TakeFits().empty());
    EXPECT_EQ(PixelAt(5, 5), RGB(0x24, 0x24, 0x24));

    // Fit with the dark flag unchanged: enlarged to fill the window.
    EXPECT_EQ(ListSendCommand(viewer_, lc_newparams, lcp_darkmode | lcp_fittowindow), LISTPLUGIN_OK);
    EXPECT_FALSE(State()->shrinkOnly);
    EXPECT_EQ(State()->bitmapWidth, 400);
    EXPECT_EQ(State()->bitmapHeight, 200);
    EXPECT_EQ(TakeFits(), std::vector<int>{1});
}

// Zoom is measured against the enlarged fit: 40 of 400 is 0.1, the lower limit. A step out at the
// limit neither renders nor reports anything.
TEST_F(ViewerWindowTest, ZoomStepsConvertFromNaturalFitAndStopAtLimits)
{
    // 40 x 20 in 400 x 300: zoom 0.1 after the conversion.
    ASSERT_TRUE(Load(dir_.Write(L"tiny.svg", Drawing(40, 20))));
    TakeFits();
    ViewerState* state = State();
    HBITMAP before = state->bitmap;
    ApplyZoom(state, viewer_, -1, 200, 150);
    EXPECT_FALSE(state->shrinkOnly);
    EXPECT_FLOAT_EQ(state->zoom, 0.1f);
    EXPECT_EQ(state->bitmap, before) << "a step at the limit rendered again";
    EXPECT_TRUE(TakeFits().empty());

    // Each step multiplies by 1.1: 0.1 to 0.11, and 0.11 x 400 = 44 wide.
    ApplyZoom(state, viewer_, 1, 200, 150);
    EXPECT_FLOAT_EQ(state->zoom, 0.11f);
    EXPECT_EQ(state->bitmapWidth, 44);
    EXPECT_EQ(state->bitmapHeight, 22);
    EXPECT_EQ(TakeFits(), std::vector<int>{0});

    // A hundred steps stop at the upper limit, 8. A further step leaves the same bitmap and
    // reports nothing.
    ApplyZoom(state, viewer_, 100, 200, 150);
    EXPECT_EQ(state->zoom, 8.0f);
    EXPECT_EQ(TakeFits(), std::vector<int>{0});
    before = state->bitmap;
    ApplyZoom(state, viewer_, 1, 200, 150);
    EXPECT_EQ(state->bitmap, before);
    EXPECT_TRUE(TakeFits().empty());

    // The fit here enlarges the picture to the full width and reports a fitted view.
    ResetToFit(state, viewer_);
    EXPECT_EQ(state->zoom, 1.0f);
    EXPECT_EQ(state->bitmapWidth, 400);
    EXPECT_EQ(TakeFits(), std::vector<int>{1});
}

// In 1000 x 1000 the fit would be 1000 wide, so the natural 20 is zoom 0.02. Stepping out raises
// this to the 0.1 limit, and 0.1 x 1000 = 100.
TEST_F(ViewerWindowTest, ZoomOutOfTinyDrawingIsRaisedToLowerLimit)
{
    ASSERT_TRUE(Load(dir_.Write(L"icon.svg", Drawing(20, 20))));
    Resize(1000, 1000);
    ApplyZoom(State(), viewer_, -1, 500, 500);
    EXPECT_FLOAT_EQ(State()->zoom, 0.1f);
    EXPECT_EQ(State()->bitmapWidth, 100);
    EXPECT_EQ(State()->bitmapHeight, 100);
}

// Ten steps from the fit of 400 x 30 make the picture about 1.1^10 = 2.59 times wider, so it
// scrolls. The point of the picture under x = 123 must stay at the same fraction of its width,
// within a pixel, and scrollX must stay in [0, bitmapWidth - 400].
TEST_F(ViewerWindowTest, ZoomKeepsPointUnderAnchor)
{
    ASSERT_TRUE(Load(dir_.Write(L"wide.svg", Drawing(4000, 300))));
    ViewerState* state = State();
    ResetToFit(state, viewer_);
    ApplyZoom(state, viewer_, 10, 100, 150);  // well beyond the window: scrollable
    ASSERT_GT(state->bitmapWidth, 400);
    const int anchorX = 123;
    const float fraction = static_cast<float>(state->scrollX + anchorX) / state->bitmapWidth;
    ApplyZoom(state, viewer_, 1, anchorX, 150);
    const float after = static_cast<float>(state->scrollX + anchorX) / state->bitmapWidth;
    EXPECT_NEAR(after * state->bitmapWidth, fraction * state->bitmapWidth, 1.0f);
    EXPECT_GE(state->scrollX, 0);
    EXPECT_LE(state->scrollX, state->bitmapWidth - 400);
}

// 1000 x 500 in 200 x 300 fits at 200 x 100.
TEST_F(ViewerWindowTest, SizeChangesRenderAgain)
{
    ASSERT_TRUE(Load(dir_.Write(L"large.svg", Drawing(1000, 500))));
    Resize(200, 300);
    EXPECT_EQ(State()->bitmapWidth, 200);
    EXPECT_EQ(State()->viewWidth, 200);
    // An empty area keeps the picture, without a render. (Renders are counted: a new bitmap may get
    // the handle of the one deleted before it.)
    unsigned renders = State()->renders;
    // A zero area would fit to nothing, so the window keeps both the bitmap and the last view
    // size.
    Resize(0, 0);
    EXPECT_TRUE(State()->bitmap);
    EXPECT_EQ(State()->renders, renders);
    EXPECT_EQ(State()->viewWidth, 200);
    // Same size, bitmap filling its box exactly: no render; otherwise a render.
    Resize(200, 100);
    renders = State()->renders;
    SendMessageW(viewer_, WM_SIZE, 0, MAKELPARAM(200, 100));
    EXPECT_EQ(State()->renders, renders);
    Resize(200, 300);
    renders = State()->renders;
    SendMessageW(viewer_, WM_SIZE, 0, MAKELPARAM(200, 300));
    EXPECT_EQ(State()->renders, renders + 1);
}

// The PixelAt call paints first, leaving no update region, so the later GetUpdateRect shows
// whether the timer itself invalidated the window.
TEST_F(ViewerWindowTest, TimerFollowsSettingsAndRepaintsOnlyOnChange)
{
    ASSERT_TRUE(Load(dir_.Write(L"half.svg", Svg("32", "16", "<rect width='16' height='16' fill='#00ff00'/>"))));
    PixelAt(0, 0);
    HBITMAP before = State()->bitmap;
    SendMessageW(viewer_, WM_TIMER, kThemeTimerId, 0);
    EXPECT_EQ(State()->bitmap, before) << "no change, yet rendered again";
    EXPECT_FALSE(GetUpdateRect(viewer_, nullptr, FALSE));

    // The changed settings reach the window only through the timer: dark and checkerboard turn on,
    // a new bitmap is rendered, and the window is invalidated.
    GetDisplaySettings().store(DisplaySettings{ColorTheme::AlwaysDark, true});
    SendMessageW(viewer_, WM_TIMER, kThemeTimerId, 0);
    EXPECT_TRUE(State()->dark);
    EXPECT_TRUE(State()->checkerboard);
    EXPECT_NE(State()->bitmap, before);
    EXPECT_TRUE(GetUpdateRect(viewer_, nullptr, FALSE));
    EXPECT_EQ(PixelAt(184 + 24, 142), RGB(72, 72, 72));

    // The real timer runs once a second.
    GetDisplaySettings().store(DisplaySettings{ColorTheme::AlwaysLight, false});
    // The loop waits up to 3 seconds for the real timer, waking on messages or every 100 ms to
    // pump them.
    const DWORD start = GetTickCount();
    while (State()->dark && GetTickCount() - start < 3000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        Pump();
    }
    EXPECT_FALSE(State()->dark);
}

// With GWLP_USERDATA cleared, the window has no state, yet it still answers these messages,
// survives WM_SIZE and WM_TIMER, and paints only the placeholder.
TEST_F(ViewerWindowTest, WindowWithoutStateAnswersAsDocumented)
{
    ASSERT_TRUE(Load(dir_.Write(L"x.svg", Drawing(10, 10))));
    ViewerState* state = State();
    SetWindowLongPtrW(viewer_, GWLP_USERDATA, 0);
    EXPECT_EQ(SendMessageW(viewer_, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(SendMessageW(viewer_, WM_GETDLGCODE, 0, 0), 0x84);
    SendMessageW(viewer_, WM_SIZE, 0, MAKELPARAM(10, 10));
    SendMessageW(viewer_, WM_TIMER, kThemeTimerId, 0);
    EXPECT_TRUE(AnyPixelOtherThan({140, 140, 260, 160}, RGB(255, 255, 255)));
    EXPECT_FALSE(AnyPixelOtherThan({0, 0, 400, 100}, RGB(255, 255, 255)));
    // The state is put back, and WM_GETDLGCODE gives the same answer with it.
    SetWindowLongPtrW(viewer_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    EXPECT_EQ(SendMessageW(viewer_, WM_GETDLGCODE, 0, 0), 0x84);
}

// Each load and zoom step gives a bitmap whose handle is kept. After the close, GetObjectType must
// give 0 for every one.
TEST_F(ViewerWindowTest, CloseFreesBitmaps)
{
    const std::wstring a = dir_.Write(L"a.svg", Drawing(100, 50));
    std::wstring b = dir_.Write(L"b.svg", Drawing(50, 100));
    std::vector<HBITMAP> seen;
    ASSERT_TRUE(Load(a));
    seen.push_back(State()->bitmap);
    for (int i = 0; i < 5; ++i) {
        ListLoadNextW(parent_, viewer_, &b[0], 0);
        seen.push_back(State()->bitmap);
        ApplyZoom(State(), viewer_, 1, 10, 10);
        seen.push_back(State()->bitmap);
    }
    ListCloseWindow(viewer_);
    EXPECT_FALSE(IsWindow(viewer_));
    for (HBITMAP bitmap : seen)
        EXPECT_EQ(GetObjectType(bitmap), 0u) << "bitmap still alive";
}

// Opens, reloads, zooms, pans, changes theme, resizes, paints and closes many windows. Every
// bitmap the windows held must be gone, and the process's GDI objects, kernel handles and
// committed memory must come back to where they started. LUMETRA_SOAK_CYCLES sets the number
// of cycles (scripts/soak runs ten thousand).
TEST_F(ViewerWindowTest, ManyWindowsLeaveNothingBehind)
{
    // The default is 200 cycles. A setting that is missing, zero, negative or not a number keeps
    // that default.
    const char* setting = std::getenv("LUMETRA_SOAK_CYCLES");
    const int cycles = setting && std::atoi(setting) > 0 ? std::atoi(setting) : 200;
    std::wstring a = dir_.Write(L"a.svg", Drawing(300, 200, "<text x='10' y='20'>Soak</text>"));
    std::wstring b = dir_.Write(L"b.svg", Drawing(200, 300, kAnimate));
    std::wstring bad = dir_.Write(L"bad.svg", "<bad");
    GetDisplaySettings().store(DisplaySettings{ColorTheme::FollowHost, true});
    std::vector<HBITMAP> seen;
    // Handles are kept only up to 5000.
    auto keep = [&](HBITMAP bitmap) {
        // Enough to see whether bitmaps die, without the list growing with the soak.
        if (seen.size() < 5000)
            seen.push_back(bitmap);
    };
    // One cycle is load, reload, a bad file, a reload of a good one, zoom, a drag, a theme change
    // and back, a resize, two paints and a close.
    auto cycle = [&] {
        ASSERT_TRUE(Load(a));
        keep(State()->bitmap);
        ListLoadNextW(parent_, viewer_, &b[0], 0);
        keep(State()->bitmap);
        ListLoadNextW(parent_, viewer_, &bad[0], 0);
        ListLoadNextW(parent_, viewer_, &a[0], 0);
        keep(State()->bitmap);
        ApplyZoom(State(), viewer_, 3, 50, 50);
        keep(State()->bitmap);
        // A press, two moves and a release with the left button make a drag of 100 x 60 pixels.
        SendMessageW(viewer_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
        SendMessageW(viewer_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 120));
        SendMessageW(viewer_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 90));
        SendMessageW(viewer_, WM_LBUTTONUP, 0, MAKELPARAM(100, 90));
        // Only the dark flag is sent, so the theme toggles. The paint that follows and the later
        // flag of 0 turn it back.
        ListSendCommand(viewer_, lc_newparams, lcp_darkmode);
        keep(State()->bitmap);
        PixelAt(10, 10);
        ListSendCommand(viewer_, lc_newparams, 0);
        SendMessageW(viewer_, WM_SIZE, 0, MAKELPARAM(400, 300));
        keep(State()->bitmap);
        PixelAt(10, 10);
        ListCloseWindow(viewer_);
        // Messages left by the closed window are handled before the next cycle.
        Pump();
    };
    // Warm up: one-time allocations (fonts, caches) are not leaks.
    for (int i = 0; i < 5; ++i)
        cycle();
    // The baseline is taken after the warm-up cycles, so one-time allocations are not counted
    // against it.
    const ProcessResources before = MeasureProcessResources();
    const long blocksBefore = LiveAllocations();
    for (int i = 1; i <= cycles; ++i) {
        cycle();
        // Every thousandth cycle prints the counts, so a long soak shows any steady growth.
        if (i % 1000 == 0) {
            const ProcessResources now = MeasureProcessResources();
            std::printf("after %d cycles: %ld GDI objects, %ld handles, %.0f bytes committed\n", i, now.gdiObjects,
                        now.handles, now.committed);
        }
    }
    const ProcessResources after = MeasureProcessResources();
    const long blocksAfter = LiveAllocations();
    std::printf("%d cycles: GDI objects %ld -> %ld; handles %ld -> %ld; committed bytes %.0f -> %.0f; "
                "C++ heap blocks %ld -> %ld\n",
                cycles, before.gdiObjects, after.gdiObjects, before.handles, after.handles, before.committed,
                after.committed, blocksBefore, blocksAfter);

    // Each kept handle that GetObjectType still recognises counts as alive.
    size_t alive = 0;
    for (HBITMAP bitmap : seen)
        alive += GetObjectType(bitmap) != 0;
    EXPECT_EQ(alive, 0u) << "of " << seen.size() << " bitmaps";
    // A leak of even one object per cycle would show as growth over the cycles.
    EXPECT_LE(after.gdiObjects, before.gdiObjects);
    EXPECT_LE(after.handles, before.handles);
    EXPECT_LE(blocksAfter, blocksBefore);
    // A committed count of zero would make the memory check below meaningless, so the test stops
    // there.
    ASSERT_GT(before.committed, 0.0);
    // Each cycle renders six bitmaps of up to 180 KB: leaking any share of them would show.
    EXPECT_LT(after.committed, before.committed + 2.0 * 1024 * 1024);
}

} // namespace
