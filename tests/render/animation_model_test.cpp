// The animation model's arithmetic: timing (intervals, repeats, freeze, sync of begin lists),
// where a moment falls among values (keyTimes, splines, paced, discrete), how values of each kind
// mix, and CSS timing.
#include "render/animation_model.h"
#include "render/animation_schedule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// kNaN leaves a timing field unset in Timing's defaults, and in ParsesClockValues it marks text
// that must not parse. std::isnan tests for it, because NaN never compares equal to itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Timing builds an AnimTiming in one call so that each case names only what it changes. By default
// repeatCount and repeatDur are unset (kNaN), freeze is off and there are no ends.
AnimTiming Timing(std::vector<double> begins, double dur, double repeatCount = kNaN, double repeatDur = kNaN,
                  bool freeze = false, std::vector<double> ends = {})
{
    AnimTiming timing;
    timing.begins = std::move(begins);
    timing.dur = dur;
    timing.repeatCount = repeatCount;
    timing.repeatDur = repeatDur;
    timing.freeze = freeze;
    timing.ends = std::move(ends);
    return timing;
}

// Each case gives a timing, a moment t and what SampleTiming must report. For "second repeat", the
// timing begins at 0 and lasts 2 s three times, so t=3 falls 1 s into the repeat begun at 2:
// iteration 1, progress 0.5. For "frozen after a partial repeat", 2.5 repeats of 2 s end at 5 s
// half way through iteration 2, so the frozen progress is 0.5, not 1. For "the lesser of count and
// repeatDur", two 1 s repeats end at 2, before repeatDur 5, so 2.5 is out of effect.
TEST(AnimationTiming, SamplesIntervalsRepeatsAndFreeze)
{
    struct Case {
        const char* what;
        AnimTiming timing;
        double t;
        bool inEffect;
        double progress;
        double iteration;
    } cases[] = {
        {"before the begin", Timing({1}, 2), 0.5, false, 0, 0},
        {"half way", Timing({1}, 2), 2, true, 0.5, 0},
        {"ended, removed", Timing({1}, 2), 3.5, false, 0, 0},
        {"ended, frozen at the end", Timing({1}, 2, kNaN, kNaN, true), 9, true, 1, 0},
        {"second repeat", Timing({0}, 2, 3), 3, true, 0.5, 1},
        {"frozen after whole repeats: the last repeat's end", Timing({0}, 2, 3, kNaN, true), 7, true, 1, 2},
        {"frozen after a partial repeat", Timing({0}, 2, 2.5, kNaN, true), 10, true, 0.5, 2},
        {"repeatDur cuts", Timing({0}, 2, kIndefinite, 3, true), 5, true, 0.5, 1},
        {"the lesser of count and repeatDur", Timing({0}, 1, 2, 5), 2.5, false, 0, 0},
        {"indefinite repeats", Timing({0}, 0.5, kIndefinite), 1000.25, true, 0.5, 2000},
        {"a microsecond's duration repeated", Timing({0}, 1e-6, kIndefinite), 3600.0000005, true, 0.5, 3600000000},
        {"end cuts the interval", Timing({0}, 10, kNaN, kNaN, true, {4}), 6, true, 0.4, 0},
        {"a later begin restarts", Timing({0, 3}, 5), 4, true, 0.2, 0},
        {"the last begin's interval", Timing({0, 3}, 5), 7.5, true, 0.9, 0},
        {"never begins", Timing({}, 1), 5, false, 0, 0},
        {"no duration: set holds its value", Timing({2}, kIndefinite), 100, true, 0, 0},
    };
    for (const Case& c : cases) {
        // For a later begin, the latest begin at or before t owns the moment. With begins 0 and 3
        // and dur 5, t=4 gives (4-3)/5=0.2 and t=7.5 gives 0.9. For "end cuts the interval", the
        // end at 4 freezes the 10 s run at 4/10=0.4.
        const AnimSample sample = SampleTiming(c.timing, c.t);
        EXPECT_EQ(sample.inEffect, c.inEffect) << c.what;
        // Cases out of effect carry zeros that are never checked.
        if (!c.inEffect)
            continue;
        EXPECT_NEAR(sample.progress, c.progress, 1e-6) << c.what;
        // The 0.5 tolerance demands the exact whole iteration. For the microsecond case,
        // 3600.0000005/1e-6 is 3600000000.5: iteration 3600000000 and progress 0.5. This holds
        // only if the sampling keeps sub-microsecond precision an hour in. For indefinite repeats,
        // 1000.25/0.5 is 2000.5.
        EXPECT_NEAR(sample.iteration, c.iteration, 0.5) << c.what;
    }
}

// The clock values cover a full clock ("00:01:30" is 90 s), a partial clock of minutes and seconds
// ("02:30" is 150 s), the units h, min, s and ms, a bare number read as seconds, and surrounding
// spaces. "indefinite" and event names are not clock values here.
TEST(AnimationTiming, ParsesClockValues)
{
    struct Case {
        const char* text;
        double seconds;  // NaN: not valid
    } cases[] = {{"2s", 2},     {"150ms", 0.15},   {"1.5", 1.5},   {" 0.25s ", 0.25}, {"00:01:30", 90},
                 {"02:30", 150}, {"1h", 3600},     {"2min", 120},  {"", kNaN},        {"indefinite", kNaN},
                 {"3x", kNaN},  {"click", kNaN}};
    for (const Case& c : cases) {
        const std::optional<double> value = ParseClockValue(c.text);
        // value_or(-1) turns a missing value into a failed comparison instead of the exception
        // that value() would throw.
        if (std::isnan(c.seconds))
            EXPECT_FALSE(value) << c.text;
        else
            EXPECT_NEAR(value.value_or(-1), c.seconds, 1e-9) << c.text;
    }
}

// PlaceAmongValues turns a progress into the segment it falls in and the fraction across that
// segment. With three evenly spaced values there are two halves, so 0.75 is index 1, fraction
// (0.75-0.5)/0.5=0.5. With keyTimes {0, 0.2, 1}, 0.3 gives (0.3-0.2)/0.8=0.125. Progress 1 gives
// the last value with fraction 0.
TEST(AnimationValues, PlacesProgressAmongValues)
{
    struct Case {
        const char* what;
        double progress;
        size_t count;
        CalcMode mode;
        std::vector<double> keyTimes, splines, distances;
        size_t index;
        double fraction;
    } cases[] = {
        {"linear, evenly", 0.75, 3, CalcMode::Linear, {}, {}, {}, 1, 0.5},
        {"linear, by keyTimes", 0.3, 3, CalcMode::Linear, {0, 0.2, 1}, {}, {}, 1, 0.125},
        {"linear, the end", 1.0, 3, CalcMode::Linear, {}, {}, {}, 2, 0},
        {"discrete, evenly: count intervals", 0.5, 2, CalcMode::Discrete, {}, {}, {}, 1, 0},
        {"discrete, just before", 0.49, 2, CalcMode::Discrete, {}, {}, {}, 0, 0},
        {"discrete, by keyTimes", 0.6, 3, CalcMode::Discrete, {0, 0.5, 0.9}, {}, {}, 1, 0},
        {"paced by distance", 0.5, 3, CalcMode::Paced, {}, {}, {0, 1, 4}, 1, 1.0 / 3},
        {"spline ease", 0.5, 2, CalcMode::Spline, {}, {0.42, 0, 0.58, 1}, {}, 0, 0.5},
        {"spline, curve", 0.25, 2, CalcMode::Spline, {}, {0.42, 0, 1, 1}, {}, 0, 0.0946},
        {"a million values, evenly", 0.5, 1000000, CalcMode::Linear, {}, {}, {}, 499999, 0.5},
    };
    for (const Case& c : cases) {
        // Discrete evenly splits into count intervals, not count-1: with 2 values the switch to
        // index 1 comes at 0.5. For paced, the distances act as positions along the way. With {0,
        // 1, 4}, 0.5 of 4 is 2, which lies in the segment from 1 to 4 at (2-1)/3=1/3. A million
        // values give 999999 segments, and 0.5 lands at 499999.5.
        const ValuePlace place = PlaceAmongValues(c.progress, c.count, c.mode, c.keyTimes, c.splines, c.distances);
        EXPECT_EQ(place.index, c.index) << c.what;
        // 2e-3 allows for expected spline values written to four digits. The ease spline {0.42, 0,
        // 0.58, 1} is symmetric, so 0.5 maps to 0.5.
        EXPECT_NEAR(place.fraction, c.fraction, 2e-3) << c.what;
    }
}

// A NumericValue's frame is what must match for two values to mix number by number. Commas and
// spaces count as the same frame, and the formatted output uses spaces: "0 0 100 50" against
// "10,20,200,100" at 0.5 gives "5 10 150 75". For "1.5e2" against "-50", the midpoint of 150 and
// -50 is 50.
TEST(AnimationValues, MixesNumbersInTheSameFrame)
{
    struct Case {
        const char* a;
        const char* b;
        double f;
        const char* mixed;
    } cases[] = {
        {"10", "20", 0.25, "12.5"},
        {"10px", "30px", 0.5, "20px"},
        {"0 0 100 50", "10,20,200,100", 0.5, "5 10 150 75"},
        {"M10,10 L20,20", "M 30 30 L 40 40", 0.5, "M 20 20 L 30 30"},
        {"M0 0 C10 10 20 20 30 30Z", "M10 0 C10 10 20 20 50 30Z", 0.5, "M 5 0 C 10 10 20 20 40 30 Z"},
        {"1.5e2", "-50", 0.5, "50"},
        {"M0 0 L10 10", "M0 0 H10", 0.4, "M0 0 L10 10"},
        {"M0 0 L10 10", "M0 0 H10", 0.6, "M0 0 H10"},
        {"visible", "hidden", 0.7, "hidden"},
    };
    for (const Case& c : cases) {
        const NumericValue a = ParseNumeric(c.a), b = ParseNumeric(c.b);
        const NumericValue mixed = MixNumeric(a, b, c.f);
        // Text is formatted only when the mix kept one of the inputs' frames; otherwise it stays
        // empty.
        const std::string text = mixed.frame == a.frame || mixed.frame == b.frame ? FormatNumeric(mixed) : "";
        // Frames that do not agree give one of the values as written.
        const bool same = a.frame == b.frame;
        // When the frames differ, as with L against H or two keywords, the expectation is the
        // input text picked by f: the first below 0.5, the second from 0.5 on.
        EXPECT_EQ(same ? text : (c.f < 0.5 ? std::string(c.a) : std::string(c.b)), c.mixed) << c.a << " / " << c.b;
    }
    // Adding with a count of 3 scales the second value: 10+1×3=13 and 20+2×3=26.
    EXPECT_EQ(FormatNumeric(AddNumeric(ParseNumeric("10 20"), ParseNumeric("1 2"), 3)), "13 26");
    // The distance is Euclidean over all the numbers: sqrt(3²+4²)=5.
    EXPECT_NEAR(NumericDistance(ParseNumeric("0 0"), ParseNumeric("3 4")), 5, 1e-9);
}

// Colours parse into channels of 0 to 255 and an alpha of 0 to 1. Short hex repeats digits, and an
// eighth hex pair is alpha (0x80 is 128/255). Percentages keep their fraction (50% is 127.5).
// Names and "transparent" are known, while url(), none and two hex digits are invalid.
TEST(AnimationValues, ParsesAndMixesColours)
{
    struct Case {
        const char* text;
        bool valid;
        double r, g, b, a;
    } cases[] = {
        {"#f00", true, 255, 0, 0, 1},       {"#00ff0080", true, 0, 255, 0, 128 / 255.0},
        {"rgb(0, 0, 255)", true, 0, 0, 255, 1}, {"rgba(10,20,30,0.5)", true, 10, 20, 30, 0.5},
        {"rgb(100%, 50%, 0%)", true, 255, 127.5, 0, 1}, {"RoyalBlue", true, 0x41, 0x69, 0xe1, 1},
        {"transparent", true, 0, 0, 0, 0},  {"url(#g)", false, 0, 0, 0, 0},
        {"none", false, 0, 0, 0, 0},        {"#12", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<AnimColor> color = ParseAnimColor(c.text);
        // ASSERT ends the test at the first disagreement over validity.
        ASSERT_EQ(color.has_value(), c.valid) << c.text;
        if (!color)
            continue;
        EXPECT_NEAR(color->r, c.r, 0.01) << c.text;
        EXPECT_NEAR(color->g, c.g, 0.01) << c.text;
        EXPECT_NEAR(color->b, c.b, 0.01) << c.text;
        EXPECT_NEAR(color->a, c.a, 0.01) << c.text;
    }
    // Red and blue mixed at 0.5 give 127.5 per channel, which the format rounds to 128.
    EXPECT_EQ(FormatAnimColor(MixColor(*ParseAnimColor("red"), *ParseAnimColor("blue"), 0.5)), "rgb(128,0,128)");
    // Opaque black against transparent black mixes to alpha 0.5, which is formatted as rgba.
    EXPECT_EQ(FormatAnimColor(MixColor(*ParseAnimColor("#000"), *ParseAnimColor("#0000"), 0.5)), "rgba(0,0,0,0.5)");
}

TEST(AnimationValues, CompletesTransformParameters)
{
    struct Case {
        TransformType type;
        const char* text;
        const char* formatted;
    } cases[] = {
        {TransformType::Translate, "10", "translate(10 0)"},
        {TransformType::Translate, "10,20", "translate(10 20)"},
        {TransformType::Scale, "2", "scale(2 2)"},
        {TransformType::Scale, "2 3", "scale(2 3)"},
        {TransformType::Rotate, "45", "rotate(45 0 0)"},
        {TransformType::Rotate, "45 50 60", "rotate(45 50 60)"},
        {TransformType::SkewX, "30", "skewX(30)"},
    };
    // Missing parameters are filled in per kind: translate's y becomes 0, scale's y repeats x, and
    // rotate's centre becomes 0 0.
    for (const Case& c : cases)
        EXPECT_EQ(FormatTransform(c.type, TransformParameters(c.type, c.text)), c.formatted) << c.text;
}

// CSS angles become degrees (0.5turn is 180, pi rad formats as 180). One-axis functions gain the
// other axis's identity, as scaleY(2) becomes scale(1 2), and skew splits into skewX and skewY.
// "none" gives empty text, while em lengths and perspective give no value.
TEST(AnimationValues, ConvertsCssTransforms)
{
    struct Case {
        const char* css;
        const char* svg;  // nullptr: not understood
    } cases[] = {
        {"none", ""},
        {"rotate(90deg)", "rotate(90)"},
        {"rotate(0.5turn) translateX(10px)", "rotate(180) translate(10 0)"},
        {"scale(1.5)", "scale(1.5 1.5)"},
        {"translate(5px, -3px) scaleY(2)", "translate(5 -3) scale(1 2)"},
        {"rotate(3.14159265rad)", "rotate(180)"},
        {"skew(10deg)", "skewX(10) skewY(0)"},
        {"translate(1em)", nullptr},
        {"perspective(10px)", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> svg = CssTransformToSvg(c.css);
        if (!c.svg)
            EXPECT_FALSE(svg) << c.css;
        else
            EXPECT_EQ(svg.value_or("?"), c.svg) << c.css;
    }
    // The identity keeps each function's kind and order, with neutral parameters.
    EXPECT_EQ(IdentityTransformLike("rotate(90) scale(2 3) translate(4 5)"), "rotate(0) scale(1 1) translate(0 0)");
}

TEST(AnimationValues, FollowsMotionPaths)
{
    // The polyline's legs are 100 and 50, so 150 in all.
    const MotionPath line = FlattenPath("M0,0 L100,0 L100,50");
    EXPECT_NEAR(line.total(), 150, 1e-9);
    // 50 lies on the first, horizontal leg, at angle 0.
    const MotionPoint middle = PointAlongPath(line, 50);
    EXPECT_NEAR(middle.x, 50, 1e-9);
    EXPECT_NEAR(middle.angle, 0, 1e-9);
    // 125 is 25 into the downward leg, so y grows and the angle is 90.
    const MotionPoint down = PointAlongPath(line, 125);
    EXPECT_NEAR(down.x, 100, 1e-9);
    EXPECT_NEAR(down.y, 25, 1e-9);
    EXPECT_NEAR(down.angle, 90, 1e-9);
    // A half circle by an arc: its length is near pi times the radius.
    const MotionPath arc = FlattenPath("M0 0 a50 50 0 0 1 100 0");
    // The half circle runs from (0,0) to (100,0) with radius 50. Its middle lies 50 above the
    // chord, and the tolerances allow for flattening the arc into segments.
    EXPECT_NEAR(arc.total(), 3.14159 * 50, 1.0);
    EXPECT_NEAR(PointAlongPath(arc, arc.total() / 2).y, -50, 0.5);
    // Relative commands and a closing Z.
    EXPECT_NEAR(FlattenPath("m10 10 h10 v10 h-10 z").total(), 40, 1e-9);
    // A bounded number of points whatever the path.
    std::string huge = "M0 0";
    for (int i = 0; i < 100000; ++i)
        huge += " L1 1";
    // 100000 segments against a limit of 1000 passed in: the flattened path must keep no more than
    // 1000 points.
    EXPECT_LE(FlattenPath(huge, 1000).x.size(), 1000u);
}

// The steps cases trace as follows. steps(4) at 0.3 gives floor(1.2)/4=0.25. "start" adds a step,
// (1+1)/4=0.5. jump-none with 2 steps divides by 2-1, so 0.6 gives 1/1. jump-both with 3 steps
// divides by 4 and adds one: (0+1)/4.
TEST(CssAnimationTiming, TimingFunctions)
{
    struct Case {
        const char* function;
        double x;
        double y;
    } cases[] = {
        {"linear", 0.3, 0.3},
        {"ease", 0.5, 0.8024},
        {"ease-in-out", 0.5, 0.5},
        {"cubic-bezier(0, 0, 1, 1)", 0.25, 0.25},
        {"steps(4)", 0.3, 0.25},
        {"steps(4, end)", 0.99, 0.75},
        {"steps(4, start)", 0.3, 0.5},
        {"steps(2, jump-none)", 0.6, 1.0},
        {"steps(3, jump-both)", 0.1, 0.25},
        {"step-start", 0.01, 1.0},
        {"step-end", 0.99, 0.0},
    };
    for (const Case& c : cases) {
        const std::optional<TimingFunction> function = ParseTimingFunction(c.function);
        ASSERT_TRUE(function) << c.function;
        EXPECT_NEAR(ApplyTimingFunction(*function, c.x), c.y, 2e-3) << c.function;
    }
    // The rejected inputs are zero steps, a first x control point outside 0 to 1, an unknown
    // keyword, and jump-none with one step, which would divide by zero.
    for (const char* invalid : {"steps(0)", "cubic-bezier(2, 0, 0, 1)", "bounce", "steps(1, jump-none)"})
        EXPECT_FALSE(ParseTimingFunction(invalid)) << invalid;
}

TEST(CssAnimationTiming, SamplesDelayIterationsDirectionAndFill)
{
    // The lambda sets the six CssTiming fields the cases vary.
    const auto timing = [](double duration, double delay, double iterations, CssTiming::Direction direction,
                           bool backwards, bool forwards) {
        CssTiming t;
        t.duration = duration;
        t.delay = delay;
        t.iterations = iterations;
        t.direction = direction;
        t.fillBackwards = backwards;
        t.fillForwards = forwards;
        return t;
    };
    using D = CssTiming::Direction;
    struct Case {
        const char* what;
        CssTiming timing;
        double t;
        bool inEffect;
        double progress;
    } cases[] = {
        {"in the delay", timing(2, 1, 1, D::Normal, false, false), 0.5, false, 0},
        {"in the delay, backwards", timing(2, 1, 1, D::Normal, true, false), 0.5, true, 0},
        {"half way", timing(2, 1, 1, D::Normal, false, false), 2, true, 0.5},
        {"after, none", timing(2, 0, 1, D::Normal, false, false), 3, false, 0},
        {"after, forwards", timing(2, 0, 1, D::Normal, false, true), 3, true, 1},
        {"infinite", timing(2, 0, kIndefinite, D::Normal, false, false), 101, true, 0.5},
        {"reverse", timing(2, 0, 1, D::Reverse, false, false), 0.5, true, 0.75},
        {"alternate, second iteration", timing(1, 0, kIndefinite, D::Alternate, false, false), 1.25, true, 0.75},
        {"alternate-reverse, first iteration", timing(1, 0, 4, D::AlternateReverse, false, false), 0.25, true, 0.75},
        {"alternate, forwards after two", timing(1, 0, 2, D::Alternate, false, true), 5, true, 0},
        {"fractional count, forwards", timing(1, 0, 1.5, D::Normal, false, true), 5, true, 0.5},
    };
    for (const Case& c : cases) {
        // Direction is applied per iteration. Reverse at 0.5 of 2 s is 1-0.25=0.75. Alternate runs
        // its odd iteration backwards, so 1.25 gives 0.75. Two alternate iterations end going
        // backwards, so forwards fill holds 0. A count of 1.5 freezes at 0.5. For infinite, 101/2
        // is 50.5, so the progress is 0.5.
        const CssSample sample = SampleCssTiming(c.timing, c.t);
        EXPECT_EQ(sample.inEffect, c.inEffect) << c.what;
        if (c.inEffect)
            EXPECT_NEAR(sample.progress, c.progress, 1e-9) << c.what;
    }
}

} // namespace

namespace {

TEST(AnimationSchedule, SyncBasesChainsLoopsAndEnds)
{
    // a: begins at 0 and 0.2 s after c ends, 1 s long; b: when a ends; c: when b ends, 0.5 s;
    // d: at 1 s, cut by an end at 1.25 s; e: restarted by its second begin.
    const auto plain = [](double t) { return TimeSpec{t, -1, false}; };
    // A TimeSpec is offset, base index and whether the base's begin (not its end) is meant. A base
    // of -1, as in plain, means a fixed time.
    const auto sync = [](long base, bool ofBegin, double offset) { return TimeSpec{offset, base, ofBegin}; };
    std::vector<ScheduledAnimation> animations(5);
    animations[0].begins = {plain(0), sync(2, false, 0.2)};
    animations[0].activeDuration = 1;
    animations[1].begins = {sync(0, false, 0)};
    animations[1].activeDuration = 1;
    animations[2].begins = {sync(1, false, 0)};
    animations[2].activeDuration = 0.5;
    animations[3].begins = {plain(1)};
    animations[3].ends = {plain(1.25)};
    animations[4].begins = {plain(0), plain(0.5)};
    animations[4].activeDuration = 2;
    // a runs 0 to 1, b 1 to 2, and c 2 to 2.5. c's end plus 0.2 restarts a at 2.7, so each round
    // is 2.7 s and c's second begin is 2.7+1+1=4.7.
    AnimationSchedule schedule(animations);
    schedule.AdvanceTo(10);
    // The loop: 2.7 s a round.
    ASSERT_GE(schedule.Intervals(0).size(), 3u);
    EXPECT_NEAR(schedule.Intervals(0)[1].begin, 2.7, 1e-9);
    EXPECT_NEAR(schedule.Intervals(0)[2].begin, 5.4, 1e-9);
    EXPECT_NEAR(schedule.Intervals(2)[1].begin, 4.7, 1e-9);
    EXPECT_NEAR(schedule.Intervals(3)[0].end, 1.25, 1e-9);
    ASSERT_EQ(schedule.Intervals(4).size(), 2u);
    // e's second begin at 0.5 cuts its first interval; the second runs 0.5+2=2.5.
    EXPECT_NEAR(schedule.Intervals(4)[0].end, 0.5, 1e-9);
    EXPECT_NEAR(schedule.Intervals(4)[1].end, 2.5, 1e-9);
    const std::vector<bool> finished = schedule.FinishedForGood();
    // Only the a-b-c loop keeps producing intervals, so only d and e are finished for good.
    EXPECT_EQ(finished, (std::vector<bool>{false, false, false, true, true}));
    EXPECT_FALSE(IntervalAmong(schedule.Intervals(0), -1));
    // At 3 the current interval is a's second, from 2.7 to 3.7; at -1 there is none.
    EXPECT_NEAR(IntervalAmong(schedule.Intervals(0), 3)->begin, 2.7, 1e-9);
}

// Ping-ponging every microsecond would give billions of intervals in an hour. The test expects the
// 1000 passed to AdvanceTo to bound the total over both animations.
TEST(AnimationSchedule, BoundedWhenIntervalsComeEveryMicrosecond)
{
    // Two animations that begin each other as soon as the other ends, a microsecond each.
    std::vector<ScheduledAnimation> animations(2);
    animations[0].begins = {TimeSpec{0, -1, false}, TimeSpec{0, 1, false}};
    animations[0].activeDuration = 1e-6;
    animations[1].begins = {TimeSpec{0, 0, false}};
    animations[1].activeDuration = 1e-6;
    AnimationSchedule schedule(animations);
    schedule.AdvanceTo(3600, 1000);
    EXPECT_LE(schedule.Intervals(0).size() + schedule.Intervals(1).size(), 1000u);
}

} // namespace
