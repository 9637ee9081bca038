// The viewer window through real messages: load, reload, commands, layout, zoom, theme, paint.
#include "export/export_image.h"
#include "render/render_worker.h"
#include "support/alloc_hook.h"
#include "viewer/viewer_fixture.h"

#include <psapi.h>

namespace {

class ViewerWindowTest : public ViewerFixture {};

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

TEST_F(ViewerWindowTest, LargeDrawingShrinksToFit)
{
    ASSERT_TRUE(Load(dir_.Write(L"large.svg", Drawing(1000, 500))));
    EXPECT_EQ(State()->bitmapWidth, 400);
    EXPECT_EQ(State()->bitmapHeight, 200);
    EXPECT_EQ(PixelAt(0, 50), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(0, 49), RGB(255, 255, 255));
}

TEST_F(ViewerWindowTest, UnreadableFileShowsPlaceholder)
{
    ASSERT_TRUE(Load(dir_.Write(L"bad.svg", "not a drawing")));
    EXPECT_FALSE(State()->bitmap);
    EXPECT_EQ(TakeFits(), std::vector<int>{1});
    EXPECT_TRUE(AnyPixelOtherThan({140, 140, 260, 160}, RGB(255, 255, 255))) << "no placeholder text";
    EXPECT_FALSE(AnyPixelOtherThan({0, 0, 200, 100}, RGB(255, 255, 255)));
}

TEST_F(ViewerWindowTest, AnimatedDrawingReservesNoticeBar)
{
    ASSERT_TRUE(Load(dir_.Write(L"animated.svg", Drawing(1000, 1000, kAnimate))));
    EXPECT_TRUE(State()->animated);
    EXPECT_EQ(State()->viewHeight, 280);
    EXPECT_EQ(State()->bitmapHeight, 280);
    EXPECT_TRUE(AnyPixelOtherThan({0, 282, 400, 298}, RGB(255, 255, 255))) << "no notice";
    EXPECT_TRUE(AnyPixelOtherThan({0, 282, 400, 298}, RGB(255, 0, 0)));
}

TEST_F(ViewerWindowTest, AnimatedFileWithoutPictureShowsNoNotice)
{
    ASSERT_TRUE(Load(dir_.Write(L"animated-bad.svg", "<svg " + kAnimate)));
    EXPECT_TRUE(State()->animated);
    EXPECT_FALSE(State()->bitmap);
    EXPECT_FALSE(AnyPixelOtherThan({0, 280, 400, 300}, RGB(255, 255, 255)));
    // The placeholder is centred in the whole client area, notice bar included.
    EXPECT_TRUE(AnyPixelOtherThan({140, 140, 260, 160}, RGB(255, 255, 255)));
}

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
        ListCloseWindow(viewer_);
    }
}

TEST_F(ViewerWindowTest, ReloadSwitchesFilesAndResetsView)
{
    const std::wstring good = dir_.Write(L"good.svg", Drawing(100, 50));
    std::wstring bad = dir_.Write(L"bad.svg", "<nope/>");
    std::wstring other = dir_.Write(L"other.svg", Drawing(40, 40));
    ASSERT_TRUE(Load(good));
    ApplyZoom(State(), viewer_, 3, 200, 150);
    TakeFits();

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
    EXPECT_EQ(ListLoadNext(parent_, viewer_, &ansi[0], 0), LISTPLUGIN_OK);
    EXPECT_EQ(State()->bitmapWidth, 100);
}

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

    ApplyZoom(state, viewer_, 1, 200, 150);
    EXPECT_FLOAT_EQ(state->zoom, 0.11f);
    EXPECT_EQ(state->bitmapWidth, 44);
    EXPECT_EQ(state->bitmapHeight, 22);
    EXPECT_EQ(TakeFits(), std::vector<int>{0});

    ApplyZoom(state, viewer_, 100, 200, 150);
    EXPECT_EQ(state->zoom, 8.0f);
    EXPECT_EQ(TakeFits(), std::vector<int>{0});
    before = state->bitmap;
    ApplyZoom(state, viewer_, 1, 200, 150);
    EXPECT_EQ(state->bitmap, before);
    EXPECT_TRUE(TakeFits().empty());

    ResetToFit(state, viewer_);
    EXPECT_EQ(state->zoom, 1.0f);
    EXPECT_EQ(state->bitmapWidth, 400);
    EXPECT_EQ(TakeFits(), std::vector<int>{1});
}

TEST_F(ViewerWindowTest, ZoomOutOfTinyDrawingIsRaisedToLowerLimit)
{
    ASSERT_TRUE(Load(dir_.Write(L"icon.svg", Drawing(20, 20))));
    Resize(1000, 1000);
    ApplyZoom(State(), viewer_, -1, 500, 500);
    EXPECT_FLOAT_EQ(State()->zoom, 0.1f);
    EXPECT_EQ(State()->bitmapWidth, 100);
    EXPECT_EQ(State()->bitmapHeight, 100);
}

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

TEST_F(ViewerWindowTest, SizeChangesRenderAgain)
{
    ASSERT_TRUE(Load(dir_.Write(L"large.svg", Drawing(1000, 500))));
    Resize(200, 300);
    EXPECT_EQ(State()->bitmapWidth, 200);
    EXPECT_EQ(State()->viewWidth, 200);
    // An empty area keeps the picture, without a render. (Renders are counted: a new bitmap may get
    // the handle of the one deleted before it.)
    unsigned renders = State()->renders;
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

TEST_F(ViewerWindowTest, TimerFollowsSettingsAndRepaintsOnlyOnChange)
{
    ASSERT_TRUE(Load(dir_.Write(L"half.svg", Svg("32", "16", "<rect width='16' height='16' fill='#00ff00'/>"))));
    PixelAt(0, 0);
    HBITMAP before = State()->bitmap;
    SendMessageW(viewer_, WM_TIMER, kThemeTimerId, 0);
    EXPECT_EQ(State()->bitmap, before) << "no change, yet rendered again";
    EXPECT_FALSE(GetUpdateRect(viewer_, nullptr, FALSE));

    GetDisplaySettings().store(DisplaySettings{ColorTheme::AlwaysDark, true});
    SendMessageW(viewer_, WM_TIMER, kThemeTimerId, 0);
    EXPECT_TRUE(GetUpdateRect(viewer_, nullptr, FALSE)) << "the chrome changes at once";
    Settle();
    EXPECT_TRUE(State()->dark);
    EXPECT_TRUE(State()->checkerboard);
    EXPECT_NE(State()->bitmap, before);
    EXPECT_EQ(PixelAt(184 + 24, 142), RGB(72, 72, 72));

    // The real timer runs once a second.
    GetDisplaySettings().store(DisplaySettings{ColorTheme::AlwaysLight, false});
    const DWORD start = GetTickCount();
    while (State()->dark && GetTickCount() - start < 3000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        Pump();
    }
    EXPECT_FALSE(State()->dark);
}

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
    SetWindowLongPtrW(viewer_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    EXPECT_EQ(SendMessageW(viewer_, WM_GETDLGCODE, 0, 0), 0x84);
}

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
        Settle();
        seen.push_back(State()->bitmap);
    }
    ListCloseWindow(viewer_);
    EXPECT_FALSE(IsWindow(viewer_));
    for (HBITMAP bitmap : seen)
        EXPECT_EQ(GetObjectType(bitmap), 0u) << "bitmap still alive";
}

// Waits until every render worker of the process has ended, as the threads of closed windows do
// once their render has stopped.
// Opens, reloads, zooms, pans, changes theme, resizes, paints and closes many windows, without
// waiting for their pictures: renders are on their way at every step and when the window closes.
// Once their threads have ended, every bitmap the windows held must be gone, and the process's GDI
// objects, kernel handles and committed memory must come back to where they started.
// LUMETRA_SOAK_CYCLES sets the number of cycles (scripts/soak runs ten thousand).
TEST_F(ViewerWindowTest, ManyWindowsLeaveNothingBehind)
{
    const char* setting = std::getenv("LUMETRA_SOAK_CYCLES");
    const int cycles = setting && std::atoi(setting) > 0 ? std::atoi(setting) : 200;
    // Blurred and drawn again and again, so that its renders take a while and are still on their
    // way when the window moves on.
    std::string blurred = "<filter id='b'><feGaussianBlur stdDeviation='6'/></filter><g filter='url(#b)'>";
    for (int i = 0; i < 40; ++i)
        blurred += "<circle cx='" + std::to_string(20 + i * 7) + "' cy='100' r='60' fill='#0a0' opacity='0.3'/>";
    blurred += "</g><text x='10' y='20'>Soak</text>";
    std::wstring a = dir_.Write(L"a.svg", Drawing(300, 200, blurred));
    std::wstring b = dir_.Write(L"b.svg", Drawing(200, 300, kAnimate));
    std::wstring bad = dir_.Write(L"bad.svg", "<bad");
    GetDisplaySettings().store(DisplaySettings{ColorTheme::FollowHost, true});
    SetFirstPictureBudget(0);
    std::vector<HBITMAP> seen;
    auto keep = [&] {
        // Enough to see whether bitmaps die, without the list growing with the soak.
        if (seen.size() < 5000 && State()->bitmap)
            seen.push_back(State()->bitmap);
    };
    int pictures = 0;
    int closedRendering = 0;
    auto cycle = [&](int i) {
        ASSERT_TRUE(Load(a));
        // Every other window waits for its first picture, so that zooms and drags have one to act on.
        if (i % 2 == 0)
            Settle();
        keep();
        pictures += State()->bitmap != nullptr;
        ApplyZoom(State(), viewer_, 3, 50, 50);
        SendMessageW(viewer_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 150));
        SendMessageW(viewer_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 120));
        SendMessageW(viewer_, WM_LBUTTONUP, 0, MAKELPARAM(150, 120));
        Pump();
        keep();
        ListLoadNextW(parent_, viewer_, &b[0], 0);
        ListLoadNextW(parent_, viewer_, &bad[0], 0);
        ListLoadNextW(parent_, viewer_, &a[0], 0);
        ListSendCommand(viewer_, lc_newparams, lcp_darkmode);
        PixelAt(10, 10);
        Pump();
        keep();
        ListSendCommand(viewer_, lc_newparams, 0);
        SendMessageW(viewer_, WM_SIZE, 0, MAKELPARAM(400, 300));
        MoveWindow(viewer_, 0, 0, 300 + i % 7, 200, TRUE);
        PixelAt(10, 10);
        closedRendering += State()->rendering;
        ListCloseWindow(viewer_);
        Pump();
    };
    // Warm up: one-time allocations (fonts, caches) are not leaks. What a cycle paints depends on
    // which renders have arrived by then, so it takes a few cycles to draw everything once; and Wine
    // keeps the device contexts that GetDC hands out in a cache that grows with the threads holding
    // one at once (the workers of windows closed a moment ago and of the one open now each take the
    // screen's for a moment), so the first half of the run is warm-up too.
    for (int i = 0; i < 20 + cycles / 2; ++i)
        cycle(i);
    pictures = 0;
    closedRendering = 0;
    ASSERT_TRUE(AllWorkersEnded(20000));
    // A thread that has counted itself out still has to end, and Wine releases its device context
    // then: a moment for that before each measurement.
    Sleep(200);
    const ProcessResources before = MeasureProcessResources();
    const long blocksBefore = LiveAllocations();
    for (int i = 1; i <= cycles - cycles / 2; ++i) {
        cycle(i);
        if (i % 1000 == 0) {
            const ProcessResources now = MeasureProcessResources();
            std::printf("after %d cycles: %ld GDI objects, %ld handles, %.0f bytes committed, %d workers\n", i,
                        now.gdiObjects, now.handles, now.committed, LiveRenderWorkers());
        }
    }
    const int workersAtEnd = LiveRenderWorkers();
    ASSERT_TRUE(AllWorkersEnded(20000)) << LiveRenderWorkers() << " workers left";
    Sleep(200);
    const ProcessResources after = MeasureProcessResources();
    const long blocksAfter = LiveAllocations();
    std::printf("%d cycles, the last %d measured (%d with a first picture, %d closed while rendering, %d workers "
                "still running after the last): GDI objects %ld -> %ld; handles %ld -> %ld; committed bytes %.0f -> "
                "%.0f; C++ heap blocks %ld -> %ld\n",
                cycles, cycles - cycles / 2, pictures, closedRendering, workersAtEnd, before.gdiObjects,
                after.gdiObjects, before.handles, after.handles, before.committed, after.committed, blocksBefore,
                blocksAfter);

    EXPECT_GE(pictures, (cycles - cycles / 2) / 2) << "too few cycles had a picture to zoom";
    EXPECT_GT(closedRendering, 0) << "no window closed while rendering";
    size_t alive = 0;
    for (HBITMAP bitmap : seen)
        alive += GetObjectType(bitmap) != 0;
    EXPECT_EQ(alive, 0u) << "of " << seen.size() << " bitmaps";
    EXPECT_LE(after.gdiObjects, before.gdiObjects);
    EXPECT_LE(after.handles, before.handles);
    EXPECT_LE(blocksAfter, blocksBefore);
    ASSERT_GT(before.committed, 0.0);
    // Each cycle renders up to eight bitmaps of up to 180 KB: leaking any share of them would show.
    EXPECT_LT(after.committed, before.committed + 2.0 * 1024 * 1024);
}

} // namespace
