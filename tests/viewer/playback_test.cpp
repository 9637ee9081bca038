// Playback of animated drawings: the clock and the frame decision as plain values, then a viewer
// window playing, pausing with Space and the menu's command, seeking, and taking the paused frame
// into an export.
#include "export/export_image.h"
#include "support/test_support.h"
#include "viewer/playback_math.h"
#include "viewer/viewer_fixture.h"
#include "viewer/viewer_input.h"
#include "viewer/viewer_ops.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaybackClock, RunsPausesResumesAndSeeks)
{
    PlaybackClock clock = StartPlayback(100.0);
    EXPECT_DOUBLE_EQ(PlaybackTime(clock, 101.5), 1.5);
    PausePlayback(&clock, 1.4);  // the frame on screen
    EXPECT_DOUBLE_EQ(PlaybackTime(clock, 500.0), 1.4);
    ResumePlayback(&clock, 600.0);
    EXPECT_DOUBLE_EQ(PlaybackTime(clock, 601.0), 2.4);
    SeekPlayback(&clock, 7.25);
    EXPECT_TRUE(clock.paused);
    EXPECT_DOUBLE_EQ(PlaybackTime(clock, 900.0), 7.25);
    SeekPlayback(&clock, -3);
    EXPECT_DOUBLE_EQ(PlaybackTime(clock, 900.0), 0.0);
}

TEST(PlaybackClock, RendersAFrameOnlyWhenPlayingShownAndFree)
{
    struct Case {
        FrameGate gate;
        FrameDecision decision;
    } cases[] = {
        {{true, false, true, false, false}, FrameDecision::Render},
        {{true, false, true, false, true}, FrameDecision::Drop},
        {{false, false, true, false, false}, FrameDecision::Idle},
        {{true, true, true, false, false}, FrameDecision::Idle},
        {{true, false, false, false, false}, FrameDecision::Idle},
        {{true, false, true, true, false}, FrameDecision::Idle},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideFrame(c.gate), c.decision);
}

class PlaybackTest : public ViewerFixture {
protected:
    // A 100 x 100 drawing whose square is red for its first second and blue for the next, over and
    // over; the square fills the top left quarter.
    std::wstring Blinker()
    {
        return dir_.Write(L"blink.svg", Svg("100", "100",
                                            "<rect width='50' height='50' fill='red'><animate attributeName='fill' "
                                            "values='red;blue' calcMode='discrete' dur='2s' "
                                            "repeatCount='indefinite'/></rect>"));
    }

    // The picture's top-left pixel: the drawing is centred in the image area above the notice bar.
    COLORREF Square() { return PixelAt(150 + 10, 90 + 10); }

    unsigned Frames() { return State()->frames; }
};

TEST_F(PlaybackTest, PlaysPausesWithSpaceAndSeeks)
{
    ASSERT_TRUE(Load(Blinker()));
    ASSERT_TRUE(State()->animated);
    ASSERT_TRUE(State()->plays);
    EXPECT_FALSE(State()->clock.paused);
    // Frames come on the timer.
    EXPECT_TRUE(PumpUntil([this] { return Frames() >= 3; }, 5000)) << "no frames";

    SendSettled(WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_TRUE(State()->clock.paused);
    Settle();
    const unsigned frames = Frames();
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Frames(), frames) << "frames while paused";
    EXPECT_TRUE(AnyPixelOtherThan({0, 282, 400, 298}, RGB(255, 255, 255))) << "no notice";

    SendSettled(kSeekAnimationMessage, 500, 0);
    EXPECT_EQ(Square(), RGB(255, 0, 0));
    SendSettled(kSeekAnimationMessage, 1500, 0);
    EXPECT_EQ(Square(), RGB(0, 0, 255));
    EXPECT_DOUBLE_EQ(State()->shownTime, 1.5);

    // Space again plays on from the frame shown.
    SendSettled(WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_FALSE(State()->clock.paused);
    EXPECT_TRUE(PumpUntil([this, frames] { return Frames() > frames; }, 5000));
}

TEST_F(PlaybackTest, ExportTakesThePausedFrameOrTheStill)
{
    ASSERT_TRUE(Load(Blinker()));
    SendSettled(kSeekAnimationMessage, 1500, 0);
    ASSERT_EQ(ExportAnimationTime(State()), 1.5);
    const std::wstring target = dir_.File(L"frame.png");
    ASSERT_TRUE(ExportImage(State()->path.c_str(), target.c_str(), 100, 100, false, ExportAnimationTime(State())));
    const std::string png = ReadBytes(target);
    EXPECT_GT(png.size(), 8u);
    // Playing, an export shows the still (the drawing loops forever: its first frame).
    SendSettled(WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_LT(ExportAnimationTime(State()), 0);
}

TEST_F(PlaybackTest, StopsWhileHiddenAndWhileDragging)
{
    ASSERT_TRUE(Load(Blinker()));
    ASSERT_TRUE(PumpUntil([this] { return Frames() >= 1; }, 5000));
    ShowWindow(viewer_, SW_HIDE);
    Settle();
    unsigned frames = Frames();
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Frames(), frames) << "frames while hidden";
    ShowWindow(viewer_, SW_SHOW);
    EXPECT_TRUE(PumpUntil([this, frames] { return Frames() > frames; }, 5000));

    State()->dragging = true;
    Settle();
    frames = Frames();
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Frames(), frames) << "frames while dragging";
    State()->dragging = false;
}

TEST_F(PlaybackTest, StillDrawingsKeepSpaceForLister)
{
    ASSERT_TRUE(Load(dir_.Write(L"still.svg", Drawing(100, 100))));
    EXPECT_FALSE(State()->plays);
    EXPECT_EQ(SendMessageW(viewer_, WM_KEYDOWN, VK_SPACE, 1), DefWindowProcW(viewer_, WM_KEYDOWN, VK_SPACE, 1));
    EXPECT_FALSE(State()->clock.paused);
}

} // namespace
