// The arithmetic of animations, without a document: when an animation is in effect and how far
// through its simple duration, which pair of values that falls between and how far, and how
// values of each kind mix. The glue that reads a file and applies the results is
// render/animated_drawing.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr double kIndefinite = std::numeric_limits<double>::infinity();

// ---- Timing ---------------------------------------------------------------------------------

// One animation's timing, its begin and end lists resolved to document seconds.
struct AnimTiming {
    // Sorted; empty: the animation never begins (indefinite, or only events begin it).
    std::vector<double> begins;
    // Sorted; empty: none given.
    std::vector<double> ends;
    // The simple duration; kIndefinite when absent, "indefinite" or not valid.
    double dur = kIndefinite;
    // Absent as NaN; "indefinite" as kIndefinite.
    double repeatCount = std::numeric_limits<double>::quiet_NaN();
    double repeatDur = std::numeric_limits<double>::quiet_NaN();
    bool freeze = false;
};

struct AnimInterval;

// Where an animation stands at a moment.
struct AnimSample {
    // The animation sets its value (active, or frozen after its interval).
    bool inEffect = false;
    // Through the simple duration, 0 to 1 (1 when frozen at the end of a whole repeat).
    double progress = 0.0;
    // Which repeat, from 0: what accumulate multiplies the last value by.
    double iteration = 0.0;
};

// The active duration: the simple duration times the repeats, or the repeat duration, whichever is
// less; kIndefinite when unbounded.
double ActiveDuration(const AnimTiming& timing);

// One interval, [begin, end): the last begin at or before t and where it ends (at its active
// duration, the first end at or after its begin, or the next begin, which restarts it).
struct AnimInterval {
    double begin = 0.0;
    double end = 0.0;
};
// The interval of a worked-out list (see AnimationSchedule) in effect at t, or the last before t.
std::optional<AnimInterval> IntervalAmong(const std::vector<AnimInterval>& intervals, double t);
// SampleTiming for an interval found elsewhere.
AnimSample SampleInterval(const AnimTiming& timing, const std::optional<AnimInterval>& interval, double t);
// The interval in effect at t, or the last one before t; none before the first begin.
std::optional<AnimInterval> IntervalAt(const AnimTiming& timing, double t);
// The first interval, for sync bases (id.begin, id.end): none when it never begins.
std::optional<AnimInterval> FirstInterval(const AnimTiming& timing);

AnimSample SampleTiming(const AnimTiming& timing, double t);

// A clock value in seconds: "2s", "150ms", "1.5", "0:01:30", "1h", "2min"; none when not valid.
std::optional<double> ParseClockValue(std::string_view text);

// ---- Values ---------------------------------------------------------------------------------

enum class CalcMode { Discrete, Linear, Paced, Spline };

// A place among the values: between values[index] and values[index + 1], fraction of the way (0
// to 1); discrete and the last value have fraction 0.
struct ValuePlace {
    size_t index = 0;
    double fraction = 0.0;
};

// Where progress (0 to 1) falls among count values (count >= 1). keyTimes, when not empty, has
// count entries (count + 1 for discrete is not SMIL's: discrete takes count); splines, for Spline,
// has 4 numbers a segment; distances, for Paced, holds the cumulative distance at each value
// (count entries, the first 0). Time and memory do not depend on count beyond a binary search.
ValuePlace PlaceAmongValues(double progress, size_t count, CalcMode mode, const std::vector<double>& keyTimes,
                            const std::vector<double>& splines, const std::vector<double>& distances);

// The y of a CSS or SMIL cubic Bezier timing curve (0,0) (x1,y1) (x2,y2) (1,1) at x.
double CubicBezierAt(double x1, double y1, double x2, double y2, double x);

// A value as numbers in a frame of text: "M 10 20 L 30 40" is "M # # L # #" with 10, 20, 30, 40.
// Two values whose frames agree mix number by number: lengths, number lists, path data with the
// same commands, points, viewBox, dash arrays, transform lists of the same functions.
struct NumericValue {
    std::string frame;  // the text with each number as '#', white space and commas dropped
    std::vector<double> numbers;
};
NumericValue ParseNumeric(std::string_view text);
std::string FormatNumeric(const NumericValue& value);
// a + (b - a) * f when the frames agree; otherwise a before half way and b from there.
NumericValue MixNumeric(const NumericValue& a, const NumericValue& b, double f);
// a + b * times when the frames agree; b otherwise.
NumericValue AddNumeric(const NumericValue& a, const NumericValue& b, double times = 1.0);
// The straight distance between the numbers of two values (for paced timing); 0 when the frames
// do not agree.
double NumericDistance(const NumericValue& a, const NumericValue& b);

// A colour as 0 to 255 a channel and alpha 0 to 1: #rgb, #rrggbb, rgb(), rgba(), the basic names
// and the extended ones real drawings use; none for anything else (url(), none, currentColor).
struct AnimColor {
    double r = 0, g = 0, b = 0, a = 1;
};
std::optional<AnimColor> ParseAnimColor(std::string_view text);
std::string FormatAnimColor(const AnimColor& color);
AnimColor MixColor(const AnimColor& a, const AnimColor& b, double f);

// Whether an attribute or property holds a colour or paint.
bool IsColorAttribute(std::string_view name);

// ---- Transforms -----------------------------------------------------------------------------

enum class TransformType { Translate, Scale, Rotate, SkewX, SkewY };
std::optional<TransformType> ParseTransformType(std::string_view text);

// An animateTransform value's parameters, completed as the type defines (translate tx [ty=0],
// scale sx [sy=sx], rotate a [cx=0 cy=0], skew a): always 3 numbers, unused ones 0.
std::vector<double> TransformParameters(TransformType type, std::string_view text);
std::string FormatTransform(TransformType type, const std::vector<double>& parameters);

// A CSS transform list ("rotate(90deg) translateX(10px)", "none") in the attribute's syntax with
// every function completed ("rotate(90) translate(10 0)"), so that two lists of the same functions
// mix by MixNumeric; "" for none; none when not understood.
std::optional<std::string> CssTransformToSvg(std::string_view text);
// The identity list with the functions of the other ("none" against "rotate(90) scale(2 2)" is
// "rotate(0) scale(1 1)").
std::string IdentityTransformLike(const std::string& svgTransform);

// ---- Motion ---------------------------------------------------------------------------------

// A path flattened into points, with the length along it at each.
struct MotionPath {
    std::vector<double> x, y, length;
    double total() const { return length.empty() ? 0.0 : length.back(); }
};
// Path data (M, L, H, V, C, S, Q, T, A, Z, absolute and relative) flattened; at most maxPoints
// points (the rest of the path is dropped).
MotionPath FlattenPath(std::string_view data, size_t maxPoints = 1 << 16);
// The point at a distance along the path and the direction there in degrees.
struct MotionPoint {
    double x = 0, y = 0, angle = 0;
};
MotionPoint PointAlongPath(const MotionPath& path, double distance);

// ---- CSS timing functions -------------------------------------------------------------------

// linear, ease, ease-in, ease-out, ease-in-out, step-start, step-end, cubic-bezier(), steps().
struct TimingFunction {
    enum class Kind { Linear, Bezier, Steps } kind = Kind::Bezier;
    double x1 = 0.25, y1 = 0.1, x2 = 0.25, y2 = 1.0;
    int steps = 1;
    // jump-start, jump-end, jump-none, jump-both (start and end name the first two).
    enum class Jump { Start, End, None, Both } jump = Jump::End;
};
std::optional<TimingFunction> ParseTimingFunction(std::string_view text);
double ApplyTimingFunction(const TimingFunction& function, double x, bool beforeFlag = false);

// A CSS animation's timing: animation-duration, -delay, -iteration-count, -direction, -fill-mode.
struct CssTiming {
    double duration = 0.0;
    double delay = 0.0;
    double iterations = 1.0;  // kIndefinite for infinite
    enum class Direction { Normal, Reverse, Alternate, AlternateReverse } direction = Direction::Normal;
    bool fillBackwards = false;
    bool fillForwards = false;
};
// Whether the animation sets its value at t, and the directed progress through the current
// iteration (0 to 1) before the timing function.
struct CssSample {
    bool inEffect = false;
    double progress = 0.0;
};
CssSample SampleCssTiming(const CssTiming& timing, double t);

// Splits a CSS list at top-level commas (not inside parentheses), trimmed.
std::vector<std::string_view> SplitCssList(std::string_view text);
std::string_view TrimAscii(std::string_view text);
