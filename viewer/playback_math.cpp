// The clock of an animated drawing's playback and the choice of when to render a frame.
#include "viewer/playback_math.h"

#include <cmath>

// While playing, the time is base plus the wall-clock seconds since startedAt; a result that is
// negative or not finite is raised to 0. For example, base 2, startedAt 10 and now 13.5 give 5.5.
double PlaybackTime(const PlaybackClock& clock, double now)
{
    const double t = clock.paused ? clock.base : clock.base + (now - clock.startedAt);
    return std::isfinite(t) && t > 0.0 ? t : 0.0;
}

PlaybackClock StartPlayback(double now)
{
    PlaybackClock clock;
    clock.startedAt = now;
    return clock;
}

void PausePlayback(PlaybackClock* clock, double shownTime)
{
    clock->paused = true;
    clock->base = std::isfinite(shownTime) && shownTime > 0.0 ? shownTime : 0.0;
}

void ResumePlayback(PlaybackClock* clock, double now)
{
    // Already playing: moving startedAt here without moving base would throw the time back to
    // base.
    if (!clock->paused)
        return;
    clock->paused = false;
    clock->startedAt = now;
}

void SeekPlayback(PlaybackClock* clock, double t)
{
    PausePlayback(clock, t);
}

FrameDecision DecideFrame(const FrameGate& gate)
{
    // The idle cases are checked first, so a paused or hidden drawing is never reported as a
    // dropped frame.
    if (!gate.plays || gate.paused || !gate.visible || gate.dragging)
        return FrameDecision::Idle;
    if (gate.rendering)
        return FrameDecision::Drop;
    return FrameDecision::Render;
}
