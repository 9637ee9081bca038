// Actual size, panning from the keyboard and the wheels, the zoom label and the context menu's view
// items, through real messages.
#include "render/composite.h"
#include "render/fit.h"
#include "render/raster.h"
#include "viewer/label_math.h"
#include "viewer/pan_math.h"
#include "viewer/viewer_fixture.h"
#include "viewer/viewer_input.h"
#include "viewer/viewer_paint.h"

#include "support/modal_driver.h"


namespace {

// Shift and Ctrl held in this thread's keyboard state for as long as it lives.
class HeldKeys {
public:
    HeldKeys(bool shift, bool control)
    {
        GetKeyboardState(saved_);
        BYTE keys[256];
        std::copy(saved_, saved_ + 256, keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        keys[VK_CONTROL] = control ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    ~HeldKeys() { SetKeyboardState(saved_); }

private:
    BYTE saved_[256];
};

// Each input helper waits for the picture the input asked for.
class ViewerNavigationTest : public ViewerFixture {
protected:
    LRESULT Key(WPARAM key, bool shift = false, bool control = false)
    {
        const HeldKeys held(shift, control);
        return SendSettled(WM_KEYDOWN, key, 1);
    }
    void Move(int x, int y) { SendMessageW(viewer_, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    // The wheels report screen coordinates and the modifier keys in the low word.
    LRESULT Wheel(UINT message, int delta, WPARAM keys = 0, int x = 200, int y = 150)
    {
        POINT at = {x, y};
        ClientToScreen(viewer_, &at);
        return SendSettled(message, MAKEWPARAM(keys, delta), MAKELPARAM(at.x, at.y));
    }
    // Loads a 2000 x 1500 drawing and zooms it to twice its natural size about the top-left
    // corner: a 4000 x 3000 bitmap at scroll (0, 0) in the 400 x 300 window.
    void LoadPannable()
    {
        ASSERT_TRUE(Load(dir_.Write(L"big.svg", Drawing(2000, 1500))));
        ResetToFit(State(), viewer_);
        ApplyZoom(State(), viewer_, 25, 0, 0);
        Settle();
        ASSERT_EQ(State()->bitmapWidth, 3200);  // zoom 8: eight times the 400-pixel fit
        ASSERT_EQ(State()->scrollX, 0);
        ASSERT_EQ(State()->scrollY, 0);
        TakeFits();
    }
    void SetScroll(int x, int y)
    {
        State()->scrollX = x;
        State()->scrollY = y;
    }
};

// The drawing point under a client point, as a fraction of the bitmap along each side.
struct Fraction {
    float x, y;
};

Fraction UnderPoint(const ViewerState* state, int x, int y)
{
    return {(state->scrollX + x - CentreMargin(state->viewWidth, state->bitmapWidth)) /
                static_cast<float>(state->bitmapWidth),
            (state->scrollY + y - CentreMargin(state->viewHeight, state->bitmapHeight)) /
                static_cast<float>(state->bitmapHeight)};
}

// Ctrl+0 (either zero) shows the natural pixels, about the pointer when it is over the picture and
// about the centre when it is not; the point there stays there.
TEST_F(ViewerNavigationTest, ActualSizeAnchorsAtPointerOverPictureElseCentre)
{
    struct Case {
        const char* name;
        WPARAM key;
        POINT pointer;  // the drawing of 1000 x 600 is 400 x 240 at first, 30 rows below the top
        POINT anchor;
    } cases[] = {
        {"over the picture", '0', {100, 100}, {100, 100}},
        {"keypad zero", VK_NUMPAD0, {350, 200}, {350, 200}},
        {"above the picture", '0', {100, 10}, {200, 150}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(1000, 600)))) << c.name;
        ASSERT_EQ(State()->bitmapHeight, 240);
        TakeFits();
        Move(c.pointer.x, c.pointer.y);
        const Fraction before = UnderPoint(State(), c.anchor.x, c.anchor.y);
        const unsigned renders = State()->renders;
        EXPECT_EQ(Key(c.key, false, true), 0) << c.name;
        EXPECT_TRUE(State()->actualSize) << c.name;
        EXPECT_EQ(State()->bitmapWidth, 1000) << c.name;
        EXPECT_EQ(State()->bitmapHeight, 600) << c.name;
        EXPECT_EQ(State()->renders, renders + 1) << c.name;
        EXPECT_EQ(TakeFits(), std::vector<int>{0}) << c.name;
        const Fraction after = UnderPoint(State(), c.anchor.x, c.anchor.y);
        EXPECT_NEAR(after.x * 1000, before.x * 1000, 1.0f) << c.name;
        EXPECT_NEAR(after.y * 600, before.y * 600, 1.0f) << c.name;
        // Once there, the key renders nothing more.
        Key(c.key, false, true);
        EXPECT_EQ(State()->renders, renders + 1) << c.name;
        ListCloseWindow(viewer_);
    }
}

// Without Ctrl, zero is Lister's (a view mode); without a picture there is no natural size.
TEST_F(ViewerNavigationTest, ZeroWithoutCtrlOrPictureDoesNothing)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(1000, 600))));
    const unsigned renders = State()->renders;
    Key('0');
    Key(VK_NUMPAD0);
    EXPECT_FALSE(State()->actualSize);
    EXPECT_EQ(State()->renders, renders);
    ListCloseWindow(viewer_);

    ASSERT_TRUE(Load(dir_.Write(L"bad.svg", "broken")));
    Key('0', false, true);
    EXPECT_FALSE(State()->actualSize);
    EXPECT_FALSE(State()->bitmap);
}

// At 100 % the window shows what Save Image As writes at that size, pixel for pixel: a drawing of a
// fractional natural size, opaque everywhere, with curves and a gradient.
TEST_F(ViewerNavigationTest, ActualSizeMatchesTheExportPixelForPixel)
{
    const std::string body =
        "<defs><linearGradient id='g'><stop offset='0' stop-color='#123456'/><stop offset='1' "
        "stop-color='#fedcba'/></linearGradient></defs><rect width='100%' height='100%' fill='url(#g)'/>"
        "<circle cx='150' cy='90' r='70' fill='#e04020' stroke='#203080' stroke-width='3.5'/>"
        "<path d='M10 190 C 80 20, 220 20, 290 190' fill='none' stroke='#ffffff' stroke-width='5'/>";
    const std::wstring path = dir_.Write(L"d.svg", Svg("301.5", "200.75", body));
    ASSERT_TRUE(Load(path));
    Key('0', false, true);
    ASSERT_EQ(State()->bitmapWidth, 301);
    ASSERT_EQ(State()->bitmapHeight, 200);

    const Picture exported = RenderFilePicture(path.c_str(), ExactPicture(301, 200));
    ASSERT_FALSE(exported.empty());
    DIBSECTION section = {};
    ASSERT_TRUE(GetObjectW(State()->bitmap, sizeof(section), &section));
    const auto* shown = static_cast<const uint8_t*>(section.dsBm.bmBits);
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 301; ++x) {
            const uint8_t* e = exported.data() + y * exported.stride() + x * 4;
            const uint8_t* s = shown + y * DisplayRowStride(301) + x * 3;
            ASSERT_EQ(e[3], 255) << "the drawing is opaque";
            differing += e[0] != s[0] || e[1] != s[1] || e[2] != s[2];
        }
    EXPECT_EQ(differing, 0);
}

// Actual size holds when the window changes size, and any other zoom leaves it.
TEST_F(ViewerNavigationTest, ActualSizeStaysThroughResizeUntilZoomOrFit)
{
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(1000, 600))));
    Key('0', false, true);
    Resize(300, 200);
    EXPECT_TRUE(State()->actualSize);
    EXPECT_EQ(State()->bitmapWidth, 1000);
    // A step in from 1000 / 300 of the window.
    Wheel(WM_MOUSEWHEEL, 120);
    EXPECT_FALSE(State()->actualSize);
    EXPECT_FLOAT_EQ(State()->zoom, 1000.0f / 300.0f * 1.1f);
    Key('0', false, true);
    EXPECT_TRUE(State()->actualSize);
    TakeFits();
    Key('F');
    EXPECT_FALSE(State()->actualSize);
    EXPECT_EQ(State()->bitmapWidth, 300);
    EXPECT_EQ(TakeFits(), std::vector<int>{1});
}

// A drawing larger than the largest rendering is shown as large as that allows: its longer side at
// 8192 pixels. The label says which percentage that is, and no step in goes further (or back).
TEST_F(ViewerNavigationTest, ActualSizeBeyondTheCapShowsTheLargestRendering)
{
    ASSERT_TRUE(Load(dir_.Write(L"huge.svg", Drawing(20000, 10000))));
    Key('0', false, true);
    ASSERT_TRUE(State()->bitmap);
    EXPECT_EQ(State()->bitmapWidth, kMaxRenderSide);
    EXPECT_EQ(State()->bitmapHeight, 4096);
    EXPECT_EQ(ZoomLabelText(State()->bitmapWidth, State()->bitmapHeight, State()->naturalWidth,
                            State()->naturalHeight),
              L"41 % \u00B7 20000 \u00D7 10000");
    const unsigned renders = State()->renders;
    Wheel(WM_MOUSEWHEEL, 120);
    EXPECT_EQ(State()->renders, renders);
    EXPECT_EQ(State()->bitmapWidth, kMaxRenderSide);
    Wheel(WM_MOUSEWHEEL, -120);
    EXPECT_EQ(State()->renders, renders + 1);
    EXPECT_LT(State()->bitmapWidth, kMaxRenderSide);
}

// Each pan key from the middle of the 3200 x 2400 bitmap in the 400 x 300 window, and at the edges.
TEST_F(ViewerNavigationTest, PanKeysMoveTheViewAndStopAtTheEdges)
{
    LoadPannable();
    struct Case {
        const char* name;
        WPARAM key;
        bool shift;
        POINT from, to;
    } cases[] = {
        {"right", VK_RIGHT, false, {1000, 1000}, {1040, 1000}},
        {"left", VK_LEFT, false, {1000, 1000}, {960, 1000}},
        {"down", VK_DOWN, false, {1000, 1000}, {1000, 1030}},
        {"up", VK_UP, false, {1000, 1000}, {1000, 970}},
        {"page down", VK_NEXT, false, {1000, 1000}, {1000, 1270}},
        {"page up", VK_PRIOR, false, {1000, 1000}, {1000, 730}},
        {"shift page down", VK_NEXT, true, {1000, 1000}, {1360, 1000}},
        {"shift page up", VK_PRIOR, true, {1000, 1000}, {640, 1000}},
        {"home", VK_HOME, false, {1000, 1000}, {0, 0}},
        {"end", VK_END, false, {1000, 1000}, {2800, 2100}},
        {"right edge", VK_RIGHT, false, {2790, 0}, {2800, 0}},
        {"bottom edge", VK_NEXT, false, {0, 2000}, {0, 2100}},
        {"left edge", VK_LEFT, false, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SetScroll(c.from.x, c.from.y);
        EXPECT_EQ(Key(c.key, c.shift), 0) << c.name;
        EXPECT_EQ(State()->scrollX, c.to.x) << c.name;
        EXPECT_EQ(State()->scrollY, c.to.y) << c.name;
    }
    // With Ctrl the keys are not the viewer's; nothing renders for any of them.
    SetScroll(1000, 1000);
    Key(VK_RIGHT, false, true);
    Key(VK_HOME, false, true);
    EXPECT_EQ(State()->scrollX, 1000);
    EXPECT_EQ(State()->scrollY, 1000);
    EXPECT_TRUE(TakeFits().empty());
}

// Shift with the wheel and the horizontal wheel pan sideways; Ctrl with the wheel zooms like the
// plain wheel (a touchpad's pinch), also with Shift.
TEST_F(ViewerNavigationTest, WheelVariantsPanSidewaysOrZoom)
{
    LoadPannable();
    struct Case {
        const char* name;
        UINT message;
        int deltas[3];
        WPARAM keys;
        int scrollX;  // from 1000; a notch is 40 pixels
        int zoomSteps;
    } cases[] = {
        {"shift, towards the user", WM_MOUSEWHEEL, {-120}, MK_SHIFT, 1040, 0},
        {"shift, away", WM_MOUSEWHEEL, {120, 120}, MK_SHIFT, 920, 0},
        {"horizontal to the right", WM_MOUSEHWHEEL, {120}, 0, 1040, 0},
        {"horizontal to the left", WM_MOUSEHWHEEL, {-240}, 0, 920, 0},
        {"touchpad swipe in small deltas", WM_MOUSEHWHEEL, {30, 30, 60}, 0, 1040, 0},
        {"ctrl zooms", WM_MOUSEWHEEL, {-120}, MK_CONTROL, -1, -1},
        {"ctrl and shift zoom", WM_MOUSEWHEEL, {-120}, MK_CONTROL | MK_SHIFT, -1, -1},
    };
    for (const Case& c : cases) {
        ApplyZoom(State(), viewer_, 25, 0, 0);
        SetScroll(1000, 1000);
        State()->panRemainder = 0;
        const float zoom = State()->zoom;
        for (int delta : c.deltas) {
            if (delta) {
                EXPECT_EQ(Wheel(c.message, delta, c.keys), 0) << c.name;
            }
        }
        EXPECT_EQ(State()->zoom, SteppedZoom(zoom, c.zoomSteps)) << c.name;
        if (c.scrollX >= 0) {
            EXPECT_EQ(State()->scrollX, c.scrollX) << c.name;
            EXPECT_EQ(State()->scrollY, 1000) << c.name;
        }
    }
}

// Presses and notches that queued up while a large drawing rendered are taken together: a held F
// or Ctrl+0 renders once, held pan keys move the view in one go, and Shift+wheel notches queued
// before plain ones pan before those zoom, with one render for the zoom.
TEST_F(ViewerNavigationTest, InputQueuedDuringSlowRenderIsTakenTogether)
{
    struct Posted {
        UINT message;
        WPARAM wParam;
        int count;
    };
    struct Case {
        const char* name;
        bool control;
        Posted posted[3];
        unsigned renders;
        std::vector<int> fits;
        POINT scroll;  // from (1000, 1000); (-1, -1) when a render moves it
        int zoomSteps; // of the wheel's zoom; 0 when the keys change the zoom otherwise
    } cases[] = {
        {"held F", false, {{WM_KEYDOWN, 'F', 8}}, 1, {1}, {-1, -1}, 0},
        {"held Ctrl+0", true, {{WM_KEYDOWN, VK_NUMPAD0, 8}}, 1, {0}, {-1, -1}, 0},
        {"held arrow", false, {{WM_KEYDOWN, VK_RIGHT, 25}}, 0, {}, {2000, 1000}, 0},
        {"arrows, Home, arrows",
         false,
         {{WM_KEYDOWN, VK_RIGHT, 3}, {WM_KEYDOWN, VK_HOME, 1}, {WM_KEYDOWN, VK_DOWN, 2}},
         0,
         {},
         {0, 60},
         0},
        {"sideways then zoom",
         false,
         {{WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, -120), 3}, {WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 2}},
         1,
         {0},
         {-1, -1},
         -2},
    };
    for (const Case& c : cases) {
        LoadPannable();
        SetScroll(1000, 1000);
        const unsigned renders = State()->renders;
        const float zoom = State()->zoom;
        POINT at = {200, 150};
        ClientToScreen(viewer_, &at);
        for (const Posted& p : c.posted)
            for (int i = 0; i < p.count; ++i)
                PostMessageW(viewer_, p.message, p.wParam,
                             p.message == WM_KEYDOWN ? (i ? 0x40000001 : 1) : MAKELPARAM(at.x, at.y));
        {
            const HeldKeys held(false, c.control);
            Pump();
        }
        EXPECT_EQ(State()->renders, renders + c.renders) << c.name;
        EXPECT_EQ(TakeFits(), c.fits) << c.name;
        if (c.scroll.x >= 0) {
            EXPECT_EQ(State()->scrollX, c.scroll.x) << c.name;
            EXPECT_EQ(State()->scrollY, c.scroll.y) << c.name;
        }
        if (c.zoomSteps) {
            EXPECT_EQ(State()->zoom, SteppedZoom(zoom, c.zoomSteps)) << c.name;
        }
        ListCloseWindow(viewer_);
    }
}

// The menu's view items: after Copy Image, with their keys, greyed without a picture; chosen by
// their access letters.
TEST_F(ViewerNavigationTest, MenuShowsActualSizeAndFitToWindow)
{
    struct Seen {
        std::vector<std::wstring> texts;
        std::vector<UINT> states;
    };
    const auto open = [this](WPARAM key, Seen* seen) {
        ModalDriver menu([] { return FindProcessWindow(L"#32768"); },
                         [key, seen](HWND window) {
                             Sleep(50);
                             HMENU popup = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
                             for (int i = 0; i < GetMenuItemCount(popup); ++i) {
                                 wchar_t text[64] = {};
                                 GetMenuStringW(popup, i, text, 64, MF_BYPOSITION);
                                 seen->texts.push_back(text);
                                 seen->states.push_back(GetMenuState(popup, i, MF_BYPOSITION));
                             }
                             PostMessageW(window, WM_KEYDOWN, key, 0);
                         });
        SendMessageW(viewer_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(viewer_), MAKELPARAM(-1, -1));
        return menu.found();
    };
    ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(1000, 600))));
    Seen seen;
    ASSERT_TRUE(open('A', &seen));
    const std::vector<std::wstring> texts = {L"&Copy Image\tCtrl+C", L"&Actual Size\tCtrl+0", L"&Fit to Window\tF",
                                             L"Save &Image As...", L"&Settings..."};
    EXPECT_EQ(seen.texts, texts);
    EXPECT_FALSE(seen.states[1] & MF_GRAYED);
    EXPECT_FALSE(seen.states[2] & MF_GRAYED);
    EXPECT_TRUE(State()->actualSize);
    EXPECT_EQ(State()->bitmapWidth, 1000);
    TakeFits();
    ASSERT_TRUE(open('F', &seen));
    EXPECT_FALSE(State()->actualSize);
    EXPECT_EQ(State()->bitmapWidth, 400);
    EXPECT_EQ(TakeFits(), std::vector<int>{1});
    ListCloseWindow(viewer_);

    ASSERT_TRUE(Load(dir_.Write(L"bad.svg", "broken")));
    Seen without;
    ASSERT_TRUE(open(VK_ESCAPE, &without));
    ASSERT_EQ(without.states.size(), 5u);
    EXPECT_TRUE(without.states[1] & MF_GRAYED);
    EXPECT_TRUE(without.states[2] & MF_GRAYED);
}

// After a zoom step the label shows in the bottom-left corner, in the theme's colours, over the
// picture but never in it; it fades out after about a second and a half.
TEST_F(ViewerNavigationTest, ZoomLabelShowsAfterZoomAndFades)
{
    struct Case {
        ColorTheme theme;
        Palette palette;
    } cases[] = {{ColorTheme::AlwaysLight, LightPalette}, {ColorTheme::AlwaysDark, DarkPalette}};
    for (const Case& c : cases) {
        GetDisplaySettings().store(DisplaySettings{c.theme, false});
        ASSERT_TRUE(Load(dir_.Write(L"d.svg", Drawing(1000, 750))));
        RECT label;
        EXPECT_FALSE(ZoomLabelRect(viewer_, State(), &label)) << "a label before any zoom";
        Wheel(WM_MOUSEWHEEL, 120);
        ASSERT_TRUE(ZoomLabelRect(viewer_, State(), &label));
        EXPECT_EQ(label.left, 8);
        EXPECT_EQ(label.bottom, 292);
        EXPECT_GT(label.right - label.left, 60);
        // The box's fill and its text, over the red picture.
        EXPECT_EQ(PixelAt(label.left + 2, label.top + 1), c.palette.buttonFill);
        EXPECT_TRUE(AnyPixelOtherThan(label, c.palette.buttonFill));
        // The display bitmap under it is the drawing's.
        DIBSECTION section = {};
        ASSERT_TRUE(GetObjectW(State()->bitmap, sizeof(section), &section));
        const auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits) +
                           (State()->scrollY + label.top + 2) * DisplayRowStride(State()->bitmapWidth) +
                           (State()->scrollX + label.left + 2) * 3;
        EXPECT_EQ(RGB(bits[2], bits[1], bits[0]), RGB(255, 0, 0));

        EXPECT_TRUE(PumpUntil([&] { return State()->labelOpacity == 0; }, 5000));
        const DWORD shown = GetTickCount() - State()->labelShownAt;
        EXPECT_GE(shown, kLabelHoldMs + kLabelFadeMs);
        EXPECT_FALSE(ZoomLabelRect(viewer_, State(), &label));
        EXPECT_FALSE(AnyPixelOtherThan({8, 270, 100, 292}, RGB(255, 0, 0))) << "the label stayed";
        ListCloseWindow(viewer_);
    }
}

// An animated drawing's label stays above the notice bar; fit and actual size show it too, and the
// next file starts without it.
TEST_F(ViewerNavigationTest, ZoomLabelStaysAboveNoticeBarAndGoesWithTheFile)
{
    ASSERT_TRUE(Load(dir_.Write(L"a.svg", Drawing(1000, 1000, kAnimate))));
    RECT label;
    Key('F');
    ASSERT_TRUE(ZoomLabelRect(viewer_, State(), &label));
    EXPECT_EQ(label.bottom, 280 - 8);
    HideZoomLabel(State(), viewer_);
    Key('0', false, true);
    ASSERT_TRUE(ZoomLabelRect(viewer_, State(), &label));
    std::wstring next = dir_.Write(L"b.svg", Drawing(100, 100));
    ASSERT_EQ(ListLoadNextW(parent_, viewer_, &next[0], 0), LISTPLUGIN_OK);
    EXPECT_FALSE(ZoomLabelRect(viewer_, State(), &label));
    EXPECT_FALSE(State()->actualSize);
}

} // namespace
