// The intervals of SMIL animations in document time, sync bases included.
#include "render/animation_schedule.h"

#include <cmath>

// Begins and ends given as plain times are queued at once, except non-finite ones, which never
// are. Specs that name another animation are filed under that animation and queued only when it
// begins or ends. Specs naming an index past the end are dropped.
AnimationSchedule::AnimationSchedule(std::vector<ScheduledAnimation> animations)
    : animations_(std::move(animations)),
      intervals_(animations_.size()),
      open_(animations_.size(), false),
      pending_(animations_.size(), 0),
      dependents_(animations_.size())
{
    for (size_t i = 0; i < animations_.size(); ++i) {
        const ScheduledAnimation& animation = animations_[i];
        for (int list = 0; list < 2; ++list) {
            const bool isBegin = list == 0;
            for (const TimeSpec& spec : isBegin ? animation.begins : animation.ends) {
                if (spec.base < 0) {
                    if (std::isfinite(spec.offset))
                        Push(spec.offset, isBegin ? Kind::BeginInstance : Kind::EndInstance, i);
                } else if (static_cast<size_t>(spec.base) < animations_.size()) {
                    dependents_[static_cast<size_t>(spec.base)].push_back({i, isBegin, spec});
                }
            }
        }
    }
}

// The sequence number breaks ties, so events with equal time and kind pop in push order. The queue
// pops earlier times first, then IntervalEnd before EndInstance before BeginInstance. pending_
// counts each animation's queued events for FinishedForGood.
void AnimationSchedule::Push(double time, Kind kind, size_t animation, size_t interval)
{
    queue_.push({time, static_cast<int>(kind), sequence_++, animation, interval});
    ++pending_[animation];
}

// Only specs naming this kind of moment (begin or end) fire. For example, an end spec "a.end+0.2s"
// becomes an EndInstance at 3.2 when a closes at 3.
void AnimationSchedule::Notify(size_t animation, bool ofBegin, double time)
{
    for (const Dependent& dependent : dependents_[animation]) {
        if (dependent.spec.ofBegin != ofBegin)
            continue;
        // An instance before now is taken now: the schedule only runs forwards.
        const double at = std::max(time + dependent.spec.offset, now_);
        if (std::isfinite(at))
            Push(at, dependent.isBegin ? Kind::BeginInstance : Kind::EndInstance, dependent.animation);
    }
}

void AnimationSchedule::Open(size_t animation, double time)
{
    // Once the interval cap is reached, stopped_ ends AdvanceTo's loop. Events still queued stay
    // pending, so FinishedForGood counts those animations as running.
    if (stored_ >= kMaxScheduledIntervals) {
        stopped_ = true;
        return;
    }
    intervals_[animation].push_back({time, kIndefinite});
    ++stored_;
    open_[animation] = true;
    const double duration = animations_[animation].activeDuration;
    // The event carries the interval's index, so it is ignored if a restart has since opened a
    // newer one. For example, opened at 1 with duration 2, it is IntervalEnd at 3 for index 0.
    if (std::isfinite(duration))
        Push(time + std::max(0.0, duration), Kind::IntervalEnd, animation, intervals_[animation].size() - 1);
    Notify(animation, true, time);
}

void AnimationSchedule::Close(size_t animation, double time)
{
    open_[animation] = false;
    // open_ is set only after a push_back, so back() is the interval being closed.
    intervals_[animation].back().end = time;
    Notify(animation, false, time);
}

void AnimationSchedule::AdvanceTo(double t, size_t maxEvents)
{
    size_t handled = 0;
    while (!stopped_ && !queue_.empty() && queue_.top().time <= t) {
        // This check comes before the pop, so an event over the limit stays queued for the next
        // call.
        if (handled++ >= maxEvents)
            return;
        const Event event = queue_.top();
        queue_.pop();
        --pending_[event.animation];
        // now_ is set before handling, so the instances Notify makes are never earlier than this
        // event.
        now_ = event.time;
        const size_t a = event.animation;
        switch (static_cast<Kind>(event.kind)) {
        case Kind::IntervalEnd:
            if (open_[a] && intervals_[a].size() == event.interval + 1)
                Close(a, event.time);
            break;
        case Kind::EndInstance:
            // An end cuts the interval it falls in; one at its very begin does not.
            if (open_[a] && event.time > intervals_[a].back().begin)
                Close(a, event.time);
            break;
        case Kind::BeginInstance:
            if (open_[a]) {
                // A begin during the interval restarts it; one at the same moment is the same begin.
                if (event.time <= intervals_[a].back().begin)
                    break;
                // A restart closes the running interval and opens the new one at the same moment.
                Close(a, event.time);
            }
            Open(a, event.time);
            break;
        }
    }
}

std::vector<bool> AnimationSchedule::FinishedForGood() const
{
    std::vector<bool> finished(animations_.size());
    std::vector<size_t> running;
    for (size_t i = 0; i < animations_.size(); ++i) {
        // Not finished if an interval is open or any event is queued. The loop then marks as
        // running every animation begun by one that is running, transitively. End specs do not
        // propagate.
        finished[i] = !open_[i] && pending_[i] == 0;
        if (!finished[i])
            running.push_back(i);
    }
    // What runs on may begin its dependents again.
    while (!running.empty()) {
        const size_t i = running.back();
        running.pop_back();
        for (const Dependent& dependent : dependents_[i])
            if (dependent.isBegin && finished[dependent.animation]) {
                finished[dependent.animation] = false;
                running.push_back(dependent.animation);
            }
    }
    return finished;
}
