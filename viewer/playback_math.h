// The clock of an animated drawing's playback and the choice of when to render a frame: plain
// values, so that tests reach them without a window.
#pragma once

// Frames a second that playback aims at: a frame asked for every kFramePeriodMs.
constexpr unsigned kFramePeriodMs = 33;

// Document time runs with the wall clock from a start, or stands still while paused.
struct PlaybackClock {
    bool paused = false;
    // The document time at startedAt (seconds), or where it stands while paused.
    double base = 0.0;
    // Wall-clock seconds when base was taken.
    double startedAt = 0.0;
};

// The document time at wall-clock now (seconds), never negative.
double PlaybackTime(const PlaybackClock& clock, double now);
// Starts from document time 0 at now, playing.
PlaybackClock StartPlayback(double now);
// Pauses at the document time given (the frame on screen), or resumes from where it stands.
void PausePlayback(PlaybackClock* clock, double shownTime);
void ResumePlayback(PlaybackClock* clock, double now);
// Pauses at a document time (negative or not finite counts as 0).
void SeekPlayback(PlaybackClock* clock, double t);

// What decides whether a timer tick renders a frame.
struct FrameGate {
    bool plays = false;       // the drawing has animations the viewer plays
    bool paused = false;
    bool visible = false;     // the window is visible and its top-level window not minimised
    bool dragging = false;
    bool rendering = false;   // a render (a frame or a new view) is on its way
};

enum class FrameDecision {
    Render,
    // Nothing to do: not playing, paused, hidden or dragged.
    Idle,
    // The last render has not come back: this frame is dropped, not queued.
    Drop,
};

FrameDecision DecideFrame(const FrameGate& gate);
