// The intervals of SMIL animations in document time, sync bases included: begin and end lists that
// name other animations' begins and ends ("a.end+0.2s"), chains and loops of them (a spinner whose
// first part begins when its last has ended), restarts and ends, worked out event by event in time
// order and kept, so that any moment up to where the schedule has run can be looked up.
#pragma once

#include "render/animation_model.h"

#include <cstddef>
#include <queue>
#include <vector>

// One entry of a begin or end list: a time (base < 0), or another animation's begin or end plus an
// offset.
struct TimeSpec {
    double offset = 0.0;
    long base = -1;
    bool ofBegin = false;
};

struct ScheduledAnimation {
    std::vector<TimeSpec> begins;
    std::vector<TimeSpec> ends;
    // Of each interval (see ActiveDuration); kIndefinite when unbounded.
    double activeDuration = kIndefinite;
};

// Bounds: the events one AdvanceTo handles, and the intervals kept in all.
constexpr size_t kMaxScheduleEventsPerCall = 200000;
constexpr size_t kMaxScheduledIntervals = 1000000;

class AnimationSchedule {
public:
    explicit AnimationSchedule(std::vector<ScheduledAnimation> animations);

    // Works the schedule out up to document time t, handling at most maxEvents events; past a bound
    // it stops where it is, and the animations keep their state from there.
    void AdvanceTo(double t, size_t maxEvents = kMaxScheduleEventsPerCall);

    // The intervals of animation i so far, by begin; the last may still be open (end kIndefinite).
    const std::vector<AnimInterval>& Intervals(size_t i) const { return intervals_[i]; }

    // Whether each animation is done for good: no interval open, nothing pending to begin it, and
    // every animation it begins with done for good too.
    std::vector<bool> FinishedForGood() const;

    size_t size() const { return animations_.size(); }

private:
    enum class Kind { IntervalEnd = 0, EndInstance = 1, BeginInstance = 2 };
    struct Event {
        double time;
        int kind;
        size_t sequence;
        size_t animation;
        size_t interval;  // for IntervalEnd: which interval it ends
        bool operator>(const Event& other) const
        {
            if (time != other.time)
                return time > other.time;
            if (kind != other.kind)
                return kind > other.kind;
            return sequence > other.sequence;
        }
    };

    void Push(double time, Kind kind, size_t animation, size_t interval = 0);
    void Open(size_t animation, double time);
    void Close(size_t animation, double time);
    // The sync-base instances that an interval's begin or end makes.
    void Notify(size_t animation, bool ofBegin, double time);

    std::vector<ScheduledAnimation> animations_;
    std::vector<std::vector<AnimInterval>> intervals_;
    std::vector<bool> open_;
    std::vector<size_t> pending_;
    // For each animation, the specs of others that name it: (dependent, is a begin spec, spec).
    struct Dependent {
        size_t animation;
        bool isBegin;
        TimeSpec spec;
    };
    std::vector<std::vector<Dependent>> dependents_;
    std::priority_queue<Event, std::vector<Event>, std::greater<Event>> queue_;
    size_t sequence_ = 0;
    size_t stored_ = 0;
    double now_ = -kIndefinite;
    bool stopped_ = false;
};
