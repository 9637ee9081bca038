// Toolbar, pointer, keyboard and context-menu input of the viewer window, through real messages.
#include "viewer/cursors.h"
#include "viewer/toolbar_math.h"
#include "viewer/viewer_fixture.h"
#include "viewer/viewer_input.h"

#include "support/dialog_driver.h"
#include "support/modal_driver.h"

namespace {

// Fixture helpers deliver input with SendMessageW, so each handler has finished when the helper
// returns and the test can read State() at once; the window is 400 pixels wide, and its height is
// 300, as the expectations show.
class ViewerInputTest : public ViewerFixture {
protected:
    // Packs the client coordinates into lParam and passes back the handler's result, so tests can
    // check that a message was handled (0).
    LRESULT Send(UINT message, WPARAM wParam, int x, int y)
    {
        return SendMessageW(viewer_, message, wParam, MAKELPARAM(x, y));
    }
    // The release carries no button flag, as a real button-up does.
    void Click(int x, int y)
    {
        Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        Send(WM_LBUTTONUP, 0, x, y);
    }
    // Follows the sequence Windows produces for a double click: the second press arrives as
    // WM_LBUTTONDBLCLK, not as a second WM_LBUTTONDOWN, so the window must treat it as a press of
    // its own.
    void DoubleClick(int x, int y)
    {
        Send(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        Send(WM_LBUTTONUP, 0, x, y);
        Send(WM_LBUTTONDBLCLK, MK_LBUTTON, x, y);
        Send(WM_LBUTTONUP, 0, x, y);
    }
    // The wheel reports screen coordinates.
    LRESULT Wheel(int delta, int x, int y)
    {
        POINT at = {x, y};
        ClientToScreen(viewer_, &at);
        // The low word of wParam holds no modifier keys; the high word holds the signed delta,
        // where 120 is one notch and smaller values are parts of a notch.
        return SendMessageW(viewer_, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(at.x, at.y));
    }
    LRESULT Key(WPARAM key, bool repeat = false)
    {
        // Repeat count 1; bit 30 set for an auto-repeated key-down.
        return SendMessageW(viewer_, WM_KEYDOWN, key, repeat ? 0x40000001 : 1);
    }
    // The pointer the window sets over its client area; it depends on the state, not the position.
    HCURSOR ClientCursor()
    {
        // The hit-test code HTCLIENT goes in the low word and the triggering mouse message in the
        // high word; GetCursor then returns whatever cursor the handler set.
        SendMessageW(viewer_, WM_SETCURSOR, reinterpret_cast<WPARAM>(viewer_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    }
    // Centre of a toolbar button in the 400-pixel-wide window.
    static POINT ButtonCentre(ToolbarButton button)
    {
        // Integer halving of the rectangle's bounds, at the base DPI the window is created with.
        const ButtonRect r = ToolbarButtonRect(400, button, kBaseDpi);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

// Presses Cancel in the dialog with that caption, once it is up.
ModalDriver CancelDialogLater(const wchar_t* caption)
{
    // Finds a standard dialog (class "#32770") with that caption and posts IDCANCEL to it, so the
    // modal loop that the clicked control entered can return. Build the driver before the action
    // that opens the dialog, because that action blocks until the dialog closes.
    return ModalDriver([caption] { return FindProcessWindow(L"#32770", caption); },
                       [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
}

// Runs once per theme; each pass stores the setting before loading, so the freshly created window
// paints with that palette.
TEST_F(ViewerInputTest, ToolbarDrawsBothPalettes)
{
    struct Case {
        ColorTheme theme;
        Palette palette;
    } cases[] = {{ColorTheme::AlwaysLight, LightPalette}, {ColorTheme::AlwaysDark, DarkPalette}};
    for (const Case& c : cases) {
        GetDisplaySettings().store(DisplaySettings{c.theme, false});
        ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(1000, 1000))));
        const ButtonRect fit = ToolbarButtonRect(400, ToolbarButton::Fit, kBaseDpi);
        const ButtonRect gear = ToolbarButtonRect(400, ToolbarButton::Settings, kBaseDpi);
        const ButtonRect save = ToolbarButtonRect(400, ToolbarButton::Save, kBaseDpi);
        // Frame on the left and top edges; the last pixel column and row lie outside.
        EXPECT_EQ(PixelAt(fit.left, fit.top + 14), c.palette.buttonBorder);
        EXPECT_EQ(PixelAt(fit.left + 14, fit.top), c.palette.buttonBorder);
        // right - 1 and bottom - 1 are the last pixels inside, because the rectangle's right and
        // bottom edges are exclusive.
        EXPECT_EQ(PixelAt(fit.right - 1, fit.top + 14), c.palette.buttonBorder);
        EXPECT_EQ(PixelAt(fit.left + 14, fit.bottom - 1), c.palette.buttonBorder);
        EXPECT_NE(PixelAt(fit.right, fit.top + 14), c.palette.buttonBorder);
        // Fill where no stroke lies, strokes where the icons are.
        EXPECT_EQ(PixelAt(fit.left + 14, fit.top + 14), c.palette.buttonFill);
        // The Fit icon's strokes, reached from the top-left and bottom-right corners of its
        // button.
        EXPECT_EQ(PixelAt(fit.left + 6, fit.top + 9), c.palette.iconStroke);
        EXPECT_EQ(PixelAt(fit.right - 6, fit.bottom - 9), c.palette.iconStroke);
        EXPECT_EQ(PixelAt(save.left + 14, save.top + 10), c.palette.iconStroke);  // shaft
        EXPECT_EQ(PixelAt(save.left + 14, save.top + 22), c.palette.iconStroke);  // tray bottom
        EXPECT_EQ(PixelAt(save.left + 4, save.top + 4), c.palette.buttonFill);
        EXPECT_EQ(PixelAt(gear.left + 14, gear.top + 5), c.palette.iconStroke);  // top tooth
        EXPECT_EQ(PixelAt(gear.left + 14, gear.top + 14), c.palette.buttonFill);  // inside the hub
        // Closing the window lets the next pass's Load create a new one under the next theme.
        ListCloseWindow(viewer_);
    }
}

// A file whose content is not a drawing gives no picture; the Zoom In button's centre then shows
// the plain background, while the Settings button's border is still drawn at row 20.
TEST_F(ViewerInputTest, WithoutPictureOnlySettingsIsDrawnAndActive)
{
    ASSERT_TRUE(Load(dir_.Write(L"bad.svg", "broken")));
    const POINT zoomIn = ButtonCentre(ToolbarButton::ZoomIn);
    EXPECT_EQ(PixelAt(zoomIn.x, zoomIn.y), LightPalette.background);
    EXPECT_EQ(PixelAt(ToolbarButtonRect(400, ToolbarButton::Settings, kBaseDpi).left, 20), LightPalette.buttonBorder);
    // Clears the fit notifications so far, so the empty check below sees only those caused by the
    // click.
    TakeFits();
    Click(zoomIn.x, zoomIn.y);
    // A click where a hidden button would be neither starts a drag nor zooms.
    EXPECT_FALSE(State()->dragging);
    EXPECT_TRUE(TakeFits().empty());

    const POINT gear = ButtonCentre(ToolbarButton::Settings);
    // The driver exists before the click, because the click blocks in the settings dialog until
    // the driver cancels it.
    ModalDriver settings = CancelDialogLater(L"Vistrel Settings");
    Click(gear.x, gear.y);
    EXPECT_TRUE(settings.found());
}

// Puts the focus on the parent first, so the test can show that pressing a button neither takes
// the focus nor captures the mouse.
TEST_F(ViewerInputTest, ToolbarButtonsActWithoutStartingDrag)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(100, 50))));
    TakeFits();
    SetFocus(parent_);
    const POINT zoomIn = ButtonCentre(ToolbarButton::ZoomIn);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, zoomIn.x, zoomIn.y);
    // The press alone has to leave dragging false: on a button it must not begin a pan.
    EXPECT_FALSE(State()->dragging);
    EXPECT_NE(GetFocus(), viewer_) << "a button press took the focus";
    EXPECT_EQ(GetCapture(), nullptr);
    Send(WM_LBUTTONUP, 0, zoomIn.x, zoomIn.y);
    // From natural-size fit: 100 / 400 = 0.25, then one step in.
    EXPECT_FLOAT_EQ(State()->zoom, 0.275f);
    // TakeFits returns the recorded notifications in order; these expectations show 0 after a zoom
    // step and 1 after a return to fit.
    EXPECT_EQ(TakeFits(), std::vector<int>{0});

    const POINT zoomOut = ButtonCentre(ToolbarButton::ZoomOut);
    Click(zoomOut.x, zoomOut.y);
    EXPECT_FLOAT_EQ(State()->zoom, 0.25f);
    const POINT fit = ButtonCentre(ToolbarButton::Fit);
    Click(fit.x, fit.y);
    // The Fit button clears shrinkOnly, so the 100-pixel-wide drawing is enlarged to the full
    // 400-pixel width instead of staying at its natural size.
    EXPECT_EQ(State()->zoom, 1.0f);
    EXPECT_FALSE(State()->shrinkOnly);
    EXPECT_EQ(State()->bitmapWidth, 400);
    // Two entries: the zoom-out step (0), then the fit (1).
    EXPECT_EQ(TakeFits(), (std::vector<int>{0, 1}));

    const POINT save = ButtonCentre(ToolbarButton::Save);
    ModalDriver saveDialog = CancelDialogLater(L"Save Image As");
    Click(save.x, save.y);
    EXPECT_TRUE(saveDialog.found());
}

// A 1000 x 1000 drawing in the 400 x 300 window fits at 300 x 300, which is zoom 1.
TEST_F(ViewerInputTest, DoubleClickOnButtonZoomsTwiceElsewhereFits)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(1000, 1000))));
    const POINT zoomIn = ButtonCentre(ToolbarButton::ZoomIn);
    DoubleClick(zoomIn.x, zoomIn.y);
    // 300 / 300 = 1, two steps in.
    EXPECT_FLOAT_EQ(State()->zoom, 1.21f);
    // Discards the two notifications from the steps in, so only the one from the double click
    // remains.
    TakeFits();
    // (100, 200) is away from every toolbar button, so the double click returns to fit (zoom 1,
    // shrinkOnly false) and notifies 1.
    DoubleClick(100, 200);
    EXPECT_EQ(State()->zoom, 1.0f);
    EXPECT_FALSE(State()->shrinkOnly);
    EXPECT_EQ(TakeFits(), std::vector<int>{1});
}

TEST_F(ViewerInputTest, ZoomButtonsAnchorAtImageAreaCentre)
{
    // An animated drawing: the image area is 400 x 280, its centre (200, 140).
    ASSERT_TRUE(Load(dir_.Write(L"a.svg", Drawing(4000, 2800, kAnimate))));
    // Puts the state back to fit directly, without any message.
    ResetToFit(State(), viewer_);
    for (int i = 0; i < 3; ++i) {
        const POINT zoomIn = ButtonCentre(ToolbarButton::ZoomIn);
        // Fraction of the bitmap's height at the image area's centre row. Both fractions are
        // multiplied by the bitmap height after the click, so the check compares pixel rows in the
        // new bitmap within one pixel.
        const float before = (State()->scrollY + 140.0f) / State()->bitmapHeight;
        Click(zoomIn.x, zoomIn.y);
        const float after = (State()->scrollY + 140.0f) / State()->bitmapHeight;
        EXPECT_NEAR(after * State()->bitmapHeight, before * State()->bitmapHeight, 1.0f);
    }
}

// Half notches are kept in wheelRemainder until they add up to a whole notch of 120.
TEST_F(ViewerInputTest, WheelAccumulatesNotches)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(1000, 1000))));
    TakeFits();
    // 60 is half a notch: no step, so the view stays fitted (zoom 1, shrinkOnly true).
    EXPECT_EQ(Wheel(60, 200, 150), 0);
    EXPECT_EQ(State()->zoom, 1.0f);
    EXPECT_TRUE(State()->shrinkOnly);
    // 60 + 60 = 120 makes one step to 1.1, leaving a remainder of 0.
    EXPECT_EQ(Wheel(60, 200, 150), 0);
    EXPECT_FLOAT_EQ(State()->zoom, 1.1f);
    EXPECT_EQ(State()->wheelRemainder, 0);
    EXPECT_EQ(TakeFits(), std::vector<int>{0});

    // Several notches in one message: one render.
    HBITMAP before = State()->bitmap;
    // 240 is two notches: zoom becomes 1.1 * 1.1 * 1.1 = 1.1 * 1.21, with a new bitmap and a
    // single fit notification.
    Wheel(240, 200, 150);
    EXPECT_FLOAT_EQ(State()->zoom, 1.1f * 1.21f);
    EXPECT_NE(State()->bitmap, before);
    EXPECT_EQ(TakeFits(), std::vector<int>{0});

    // -130 is one notch out with -10 left over: 1.1 * 1.21 / 1.1 = 1.21.
    Wheel(-130, 200, 150);
    EXPECT_EQ(State()->wheelRemainder, -10);
    EXPECT_FLOAT_EQ(State()->zoom, 1.21f);
}

TEST_F(ViewerInputTest, WheelZoomsAboutPointer)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(4000, 3000))));
    ResetToFit(State(), viewer_);
    // Five notches in first make the bitmap wider than the window, so the scroll can move and the
    // anchor shows.
    Wheel(120 * 5, 300, 100);
    const float before = (State()->scrollX + 300.0f) / State()->bitmapWidth;
    Wheel(120, 300, 100);
    const float after = (State()->scrollX + 300.0f) / State()->bitmapWidth;
    EXPECT_NEAR(after * State()->bitmapWidth, before * State()->bitmapWidth, 1.0f);
}

// Notches and zoom keys already queued when one is handled join it: one step of their sum, one
// render, one fit notification, about the latest pointer; a lone one is a step of its own.
TEST_F(ViewerInputTest, QueuedNotchesAndKeysBecomeOneStep)
{
    struct Case {
        const char* name;
        int notches; // wheel messages of 120 posted at once (0: none)
        int lastX;   // pointer of the last one
        int keys;    // zoom-in keys with auto-repeat posted at once (0: none)
        int steps;   // the one step they become
    } cases[] = {
        {"one notch", 1, 300, 0, 1},
        {"fifteen notches", 15, 300, 0, 15},
        {"anchor of the last", 6, 50, 0, 6},
        {"key repeats", 0, 0, 5, 5},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(4000, 3000)))) << c.name;
        ResetToFit(State(), viewer_);
        TakeFits();
        const unsigned renders = State()->renders;
        const float start = State()->zoom;
        // What separate steps would reach, one float step at a time.
        float separate = start;
        for (int i = 0; i < c.steps; ++i)
            separate = SteppedZoom(separate, 1);
        // Wheel cases anchor at the last notch's pointer; key cases anchor at the last recorded
        // pointer position.
        const int anchorX = c.notches ? c.lastX : State()->lastMouseX;
        // Subtracting CentreMargin takes into account a bitmap that is narrower than the window
        // and drawn centred.
        const float fraction = (State()->scrollX + anchorX - CentreMargin(400, State()->bitmapWidth)) /
                               static_cast<float>(State()->bitmapWidth);
        for (int i = 0; i < c.notches; ++i) {
            // Every notch except the last is at x 300; the last one is at lastX, which is the
            // pointer the combined step must use.
            POINT at = {i + 1 == c.notches ? c.lastX : 300, 150};
            ClientToScreen(viewer_, &at);
            PostMessageW(viewer_, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(at.x, at.y));
        }
        for (int i = 0; i < c.keys; ++i)
            PostMessageW(viewer_, WM_KEYDOWN, VK_ADD, i == 0 ? 1 : 0x40000001);
        EXPECT_EQ(TakeFits(), std::vector<int>{0}) << c.name;
        // A single render for the whole run, whatever the number of messages.
        EXPECT_EQ(State()->renders, renders + 1) << c.name;
        // The window's kRenderCountProperty property has to match the renders count in the state.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(GetPropW(viewer_, kRenderCountProperty)), State()->renders) << c.name;
        // One float power of the sum, as one message of that many notches gives.
        EXPECT_EQ(State()->zoom, SteppedZoom(start, c.steps)) << c.name;
        // Multiplying one step at a time rounds differently from one power of the sum, so the
        // comparison allows a relative error of 1e-5.
        EXPECT_NEAR(State()->zoom, separate, separate * 1e-5f) << c.name;
        EXPECT_NEAR((State()->scrollX + anchorX) / static_cast<float>(State()->bitmapWidth), fraction,
                    1.0f / State()->bitmapWidth)
            << c.name;
        EXPECT_EQ(State()->wheelRemainder, 0) << c.name;
        // Closing the window lets each case start from a fresh window.
        ListCloseWindow(viewer_);
    }
}

// A key that is not a zoom key ends the run of queued zoom keys and keeps its place after them.
TEST_F(ViewerInputTest, QueuedZoomKeysStopAtOtherKeys)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(4000, 3000))));
    ResetToFit(State(), viewer_);
    TakeFits();
    const unsigned renders = State()->renders;
    // The first four keys add up to +1 +1 -1 +1 = +2; F then ends the run; the two minus keys that
    // follow make -2.
    for (WPARAM key : {WPARAM(VK_ADD), WPARAM(VK_OEM_PLUS), WPARAM(VK_SUBTRACT), WPARAM(VK_ADD), WPARAM('F'),
                       WPARAM(VK_OEM_MINUS), WPARAM(VK_SUBTRACT)})
        PostMessageW(viewer_, WM_KEYDOWN, key, 0x40000001);
    // +2 (one render), F (fit, one render), -2 (one render).
    EXPECT_EQ(TakeFits(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(State()->renders, renders + 3);
    // F puts the zoom back at 1, so the final zoom is two steps out from 1.
    EXPECT_EQ(State()->zoom, SteppedZoom(1.0f, -2));
}

// A wheel message without a picture changes neither wheelRemainder nor the render count.
TEST_F(ViewerInputTest, WheelWithoutPictureIsIgnored)
{
    ASSERT_TRUE(Load(dir_.Write(L"bad.svg", "broken")));
    const unsigned renders = State()->renders;
    // Part of a notch would be kept for the next one if the wheel were heard at all.
    EXPECT_EQ(Wheel(60, 10, 10), 0);
    EXPECT_EQ(State()->wheelRemainder, 0);
    EXPECT_EQ(Wheel(120, 10, 10), 0);
    EXPECT_EQ(State()->wheelRemainder, 0);
    EXPECT_EQ(State()->renders, renders);
}

TEST_F(ViewerInputTest, KeysZoomAboutLastPointerAndFit)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(1000, 1000))));
    TakeFits();
    struct Case {
        WPARAM key;
        float factor;
    } cases[] = {{VK_ADD, 1.1f}, {VK_OEM_PLUS, 1.1f}, {VK_SUBTRACT, 1 / 1.1f}, {VK_OEM_MINUS, 1 / 1.1f}};
    for (const Case& c : cases) {
        // While fitted (shrinkOnly), the first step starts from zoom 1 for this 1000 x 1000
        // drawing.
        const float zoom = State()->shrinkOnly ? 1.0f : State()->zoom;
        EXPECT_EQ(Key(c.key), 0);
        EXPECT_FLOAT_EQ(State()->zoom, zoom * c.factor) << c.key;
    }
    // Auto-repeat acts each time, up to the limit.
    for (int i = 0; i < 40; ++i)
        Key(VK_ADD, true);
    EXPECT_EQ(State()->zoom, 8.0f);

    // F returns to fit whatever modifier is down (modifiers are not read).
    TakeFits();
    // GetKeyboardState copies this thread's key states; the high bit 0x80 marks a key as down, and
    // the states are set back to 0 after the keypress.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_EQ(Key('F'), 0);
    keys[VK_SHIFT] = keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(State()->zoom, 1.0f);
    // F notifies fit as 1.
    EXPECT_EQ(TakeFits(), std::vector<int>{1});
}

TEST_F(ViewerInputTest, KeyboardZoomAnchorsAtLastPointerOrCentre)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(4000, 3000))));
    ResetToFit(State(), viewer_);
    // No WM_MOUSEMOVE has arrived yet, so the step is anchored at the window's centre.
    Key(VK_ADD);
    // Never moved: about the centre (200, 150).
    const float centre = (State()->scrollX + 200.0f) / State()->bitmapWidth;
    EXPECT_NEAR(centre, 0.5f, 1.0f / State()->bitmapWidth);
    // A move without a button only records the pointer position, which later keyboard zooms use as
    // their anchor.
    Send(WM_MOUSEMOVE, 0, 50, 60);
    EXPECT_EQ(State()->lastMouseX, 50);
    EXPECT_EQ(State()->lastMouseY, 60);
    const float before = (State()->scrollX + 50.0f) / State()->bitmapWidth;
    Key(VK_OEM_PLUS);
    const float after = (State()->scrollX + 50.0f) / State()->bitmapWidth;
    EXPECT_NEAR(after * State()->bitmapWidth, before * State()->bitmapWidth, 1.0f);
}

TEST_F(ViewerInputTest, FRetriesFailedRender)
{
    // The file starts out as something other than a drawing, so loading leaves no picture.
    const std::wstring path = dir_.Write(L"later.svg", "not yet");
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(Key(VK_ADD), 0);
    // The file is rewritten with a valid drawing; F then renders it again from the file on disk.
    dir_.Write(L"later.svg", Drawing(10, 10));
    EXPECT_EQ(Key('F'), 0);
    EXPECT_TRUE(State()->bitmap);
    // A 10 x 10 drawing fitted in the 400 x 300 window is limited by its height: 300 x 300.
    EXPECT_EQ(State()->bitmapWidth, 300);
    // Other keys are left to the default handling: the zoom stays and nothing renders.
    EXPECT_EQ(Key(VK_ADD), 0);
    const int zoomedWidth = State()->bitmapWidth;
    ASSERT_NE(zoomedWidth, 300);
    const unsigned renders = State()->renders;
    // Q is not one of the viewer's keys.
    EXPECT_EQ(Key('Q'), 0);
    EXPECT_EQ(State()->bitmapWidth, zoomedWidth);
    EXPECT_EQ(State()->renders, renders);
}

TEST_F(ViewerInputTest, DragPansWithinLimits)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(800, 600))));
    ResetToFit(State(), viewer_);
    ApplyZoom(State(), viewer_, 8, 0, 0);  // about the top-left corner: scroll stays at 0
    // The largest scroll offsets: bitmap size minus the 400 x 300 view.
    const int maxX = State()->bitmapWidth - 400;
    const int maxY = State()->bitmapHeight - 300;
    ASSERT_GT(maxX, 100);
    ASSERT_GT(maxY, 100);
    ASSERT_EQ(State()->scrollX, 0);
    SetFocus(parent_);

    // A press inside the picture, away from the buttons, starts a drag, captures the mouse and
    // takes the focus.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 200, 150);
    EXPECT_TRUE(State()->dragging);
    EXPECT_EQ(GetCapture(), viewer_);
    EXPECT_EQ(GetFocus(), viewer_);
    // The pointer moved by (-50, -30), so the scroll moves by (+50, +30): the picture follows the
    // pointer.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 150, 120);
    EXPECT_EQ(State()->scrollX, 50);
    EXPECT_EQ(State()->scrollY, 30);
    // Pulled past the edges: clamped; back again: follows at once.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 200 - maxX - 500, 150 + 500);
    EXPECT_EQ(State()->scrollX, maxX);
    EXPECT_EQ(State()->scrollY, 0);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 200 + 500, 150 - maxY - 500);
    EXPECT_EQ(State()->scrollX, 0);
    EXPECT_EQ(State()->scrollY, maxY);
    // The scroll is the press-time scroll plus the pointer's offset from the press, clamped: (200
    // - 190, 150 - 140) = (10, 10), with no excess carried over from the clamped moves.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 190, 140);
    EXPECT_EQ(State()->scrollX, 10);
    EXPECT_EQ(State()->scrollY, 10);
    Send(WM_LBUTTONUP, 0, 190, 140);
    EXPECT_FALSE(State()->dragging);
    EXPECT_EQ(GetCapture(), nullptr);
    // After the release, moves no longer pan.
    Send(WM_MOUSEMOVE, 0, 100, 100);
    EXPECT_EQ(State()->scrollX, 10);
}

// A drag ends when the window loses the capture in its middle (another window takes it, Alt+Tab),
// and when a move comes without the left button: the view no longer follows the pointer.
TEST_F(ViewerInputTest, DragEndsWhenCaptureIsLostOrTheButtonIsUp)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(800, 600))));
    ResetToFit(State(), viewer_);
    ApplyZoom(State(), viewer_, 8, 0, 0);
    ASSERT_EQ(State()->scrollX, 0);

    Send(WM_LBUTTONDOWN, MK_LBUTTON, 200, 150);
    ASSERT_EQ(GetCapture(), viewer_);
    // Taking the capture away sends the viewer WM_CAPTURECHANGED, which has to end the drag.
    SetCapture(parent_);
    EXPECT_FALSE(State()->dragging);
    ReleaseCapture();
    // Even with the button flag set, this move does not pan, because the drag has already ended.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 150, 120);
    EXPECT_EQ(State()->scrollX, 0);

    Send(WM_LBUTTONDOWN, MK_LBUTTON, 200, 150);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 190, 150);
    EXPECT_EQ(State()->scrollX, 10);
    // A move without MK_LBUTTON ends the drag and releases the capture, keeping the scroll it had.
    Send(WM_MOUSEMOVE, 0, 150, 150);
    EXPECT_FALSE(State()->dragging);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(State()->scrollX, 10);
    // The button flag coming back does not resume the drag.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 100, 150);
    EXPECT_EQ(State()->scrollX, 10);
}

TEST_F(ViewerInputTest, DragOnFittedImageMovesNothing)
{
    // A 100 x 50 drawing fits with nothing outside the view, so any scroll would be clamped to 0.
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(100, 50))));
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 200, 150);
    EXPECT_TRUE(State()->dragging);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 10, 10);
    EXPECT_EQ(State()->scrollX, 0);
    EXPECT_EQ(State()->scrollY, 0);
    Send(WM_LBUTTONUP, 0, 10, 10);
}

TEST_F(ViewerInputTest, CursorShowsWhetherViewCanPan)
{
    ASSERT_TRUE(GetHandCursors().closed);
    ASSERT_TRUE(GetHandCursors().open);
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(1000, 1000))));
    ResetToFit(State(), viewer_);
    ViewerState* state = State();
    // After fit, the 1000 x 1000 drawing is exactly as tall as the view, so nothing can pan and
    // the arrow shows.
    ASSERT_EQ(state->bitmapHeight, state->viewHeight);
    EXPECT_EQ(ClientCursor(), LoadCursorW(nullptr, IDC_ARROW));
    // One pixel more than the view in either direction is enough for the open hand; the fields are
    // edited directly and then restored.
    state->bitmapHeight += 1;
    EXPECT_EQ(ClientCursor(), GetHandCursors().open);
    state->bitmapHeight -= 1;
    state->bitmapWidth = state->viewWidth + 1;
    EXPECT_EQ(ClientCursor(), GetHandCursors().open);
    // Outside the client area the default handling decides.
    EXPECT_EQ(SendMessageW(viewer_, WM_SETCURSOR, reinterpret_cast<WPARAM>(viewer_), MAKELPARAM(HTBORDER, 0)),
              0);
}

TEST_F(ViewerInputTest, HandCursorsComeFromTheResources)
{
    // Both hand cursors must be real 32 x 32 cursors (fIcon false) with their hotspot at (11, 12).
    for (HCURSOR cursor : {GetHandCursors().closed, GetHandCursors().open}) {
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(cursor, &info));
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(info.xHotspot, 11u);
        EXPECT_EQ(info.yHotspot, 12u);
        BITMAP colour = {};
        ASSERT_TRUE(info.hbmColor);
        GetObjectW(info.hbmColor, sizeof(colour), &colour);
        EXPECT_EQ(colour.bmWidth, 32);
        EXPECT_EQ(colour.bmHeight, 32);
        // GetIconInfo gives the caller its own bitmaps, which must be deleted.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
}

// The popup menu: where it opens, which items are grayed, and what choosing one does.
struct MenuSeen {
    // Filled in by DriveMenu from the open popup: its screen rectangle, the state flags of three
    // items and the text of the first item.
    RECT rect = {};
    UINT copyState = 0;
    UINT saveState = 0;
    UINT settingsState = 0;
    std::wstring copyText;
};

// Waits for the popup menu window (class "#32768"), reads its items, then posts the given key to
// it: Escape closes the menu, and a letter chooses the item with that access key.
ModalDriver DriveMenu(MenuSeen* seen, WPARAM key)
{
    return ModalDriver([] { return FindProcessWindow(L"#32768"); },
                       [seen, key](HWND menuWindow) {
                           Sleep(50);
                           GetWindowRect(menuWindow, &seen->rect);
                           // MN_GETHMENU returns the menu handle that belongs to the popup window.
                           HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
                           seen->copyState = GetMenuState(menu, kMenuCopyImage, MF_BYCOMMAND);
                           seen->saveState = GetMenuState(menu, kMenuSaveImage, MF_BYCOMMAND);
                           seen->settingsState = GetMenuState(menu, kMenuSettings, MF_BYCOMMAND);
                           wchar_t text[64] = {};
                           // Position 0 is the Copy Image item.
                           GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
                           seen->copyText = text;
                           PostMessageW(menuWindow, WM_KEYDOWN, key, 0);
                       });
}

// lParam (-1, -1) marks a context menu opened from the keyboard, which has to open at client point
// (8, 8) and not at the pointer.
TEST_F(ViewerInputTest, KeyboardMenuOpensAtTopLeftAndDismisses)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(100, 100))));
    POINT corner = {8, 8};
    ClientToScreen(viewer_, &corner);
    MenuSeen seen;
    {
        // The inner block ends the driver's lifetime before the values it recorded are checked.
        ModalDriver menu = DriveMenu(&seen, VK_ESCAPE);
        EXPECT_EQ(Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(viewer_), -1, -1), 0);
        ASSERT_TRUE(menu.found());
    }
    EXPECT_EQ(seen.rect.left, corner.x);
    EXPECT_EQ(seen.rect.top, corner.y);
    EXPECT_EQ(seen.copyText, L"&Copy Image\tCtrl+C");
    EXPECT_FALSE(seen.copyState & MF_GRAYED);
    EXPECT_FALSE(seen.saveState & MF_GRAYED);
    EXPECT_FALSE(seen.settingsState & MF_GRAYED);
    EXPECT_TRUE(IsWindow(viewer_));
}

TEST_F(ViewerInputTest, MenuWithoutPictureGraysSaveAndOpensSettings)
{
    ASSERT_TRUE(Load(dir_.Write(L"bad.svg", "broken")));
    // A mouse-opened menu opens at the given screen point.
    POINT at = {100, 120};
    ClientToScreen(viewer_, &at);
    MenuSeen seen;
    ModalDriver settings = CancelDialogLater(L"Vistrel Settings");
    {
        // 'S' chooses Settings, which is the one item still enabled without a picture.
        ModalDriver menu = DriveMenu(&seen, 'S');
        Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(viewer_), at.x, at.y);
        ASSERT_TRUE(menu.found());
    }
    EXPECT_EQ(seen.rect.left, at.x);
    EXPECT_TRUE(seen.copyState & MF_GRAYED);
    EXPECT_TRUE(seen.saveState & MF_GRAYED);
    EXPECT_FALSE(seen.settingsState & MF_GRAYED);
    EXPECT_TRUE(settings.found());
}

TEST_F(ViewerInputTest, MenuSaveItemOpensSaveDialog)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(100, 100))));
    MenuSeen seen;
    ModalDriver save = CancelDialogLater(L"Save Image As");
    {
        // 'I' is the access key of Save Image As.
        ModalDriver menu = DriveMenu(&seen, 'I');
        Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(viewer_), -1, -1);
        ASSERT_TRUE(menu.found());
    }
    EXPECT_TRUE(save.found());
}

// The copy item by its access key: it copies, and says so when it cannot (here the clipboard is
// held open by another window all along).
TEST_F(ViewerInputTest, MenuCopyItemCopiesOrSaysItCannot)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(100, 100))));
    // Emptying the clipboard first means that CF_DIB being present afterwards shows the copy
    // happened.
    OpenClipboard(viewer_);
    EmptyClipboard();
    CloseClipboard();
    MenuSeen seen;
    {
        ModalDriver menu = DriveMenu(&seen, 'C');
        Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(viewer_), -1, -1);
        ASSERT_TRUE(menu.found());
    }
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));

    // Per the test's description, the holder keeps the clipboard open from another window, so the
    // second copy fails and the viewer reports it in a box captioned Copy Image.
    ClipboardHolder holder;
    std::wstring said;
    ModalDriver message([] { return FindProcessWindow(L"#32770", L"Copy Image"); },
                        [&said](HWND box) {
                            Sleep(50);
                            // Collects the text of every child control of the box, separated by |,
                            // so the message can be found among them.
                            for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                                said += WindowText(child) + L"|";
                            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
                        });
    {
        ModalDriver menu = DriveMenu(&seen, 'C');
        Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(viewer_), -1, -1);
        ASSERT_TRUE(menu.found());
    }
    EXPECT_TRUE(message.found());
    EXPECT_NE(said.find(L"Could not copy the image."), std::wstring::npos) << Narrow(said);
}

TEST_F(ViewerInputTest, MessagesWithoutStateAreHarmless)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(100, 100))));
    ViewerState* state = State();
    // Clearing GWLP_USERDATA detaches the state from the window; every handler then has to return
    // 0 without touching it.
    SetWindowLongPtrW(viewer_, GWLP_USERDATA, 0);
    for (UINT message : {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONDBLCLK})
        EXPECT_EQ(Send(message, 0, 390, 20), 0);
    EXPECT_EQ(Wheel(120, 10, 10), 0);
    EXPECT_EQ(Key(VK_ADD), 0);
    // Attaches the state again; it must still be fitted at zoom 1 and not dragging, showing that
    // none of the messages reached it.
    SetWindowLongPtrW(viewer_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    EXPECT_EQ(state->zoom, 1.0f);
    EXPECT_FALSE(state->dragging);
}

} // namespace
