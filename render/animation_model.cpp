// The arithmetic of animations, without a document.
#include "render/animation_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Converts between degrees and radians for CSS angles, arc rotation and the motion heading in
// PointAlongPath.
constexpr double kPi = 3.14159265358979323846;

// The five ASCII white space characters of SVG and CSS; a vertical tab or any byte from 0x80 up is
// not space, so TrimAscii and the path scanner keep it.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Folds only A to Z, so every other byte, including bytes from 0x80 up in a signed char, passes
// through unchanged.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Different lengths never match, so "RGB" equals "rgb" but "rgb " does not; callers trim first
// where white space may surround the word.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// A number at the start of text (sign, digits, point, exponent), as SVG writes them: "1.5.5" is
// 1.5 and .5, "1e3" a thousand, "1em" one and "em". Its length into length; none when no number.
std::optional<double> ScanNumber(std::string_view text, size_t* length)
{
    // Walks sign, integer digits, an optional point with fraction digits and an optional exponent,
    // counting digits so that a lone sign or point is no number: "-.5" is -0.5 with length 3, "5."
    // takes the point and has length 2, "." and "+" give none.
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++digits;
    // The point belongs to the number only when digits stand on at least one side of it; otherwise
    // i stays before it.
    if (i < text.size() && text[i] == '.') {
        size_t j = i + 1, fraction = 0;
        while (j < text.size() && IsDigit(text[j]))
            ++j, ++fraction;
        if (fraction > 0 || digits > 0) {
            i = j;
            digits += fraction;
        }
    }
    // Nothing is written to length on this path, so a caller may use length only when a value
    // comes back.
    if (digits == 0)
        return std::nullopt;
    // An exponent counts only with at least one digit after its optional sign: "2e" and "2e+" scan
    // as 2 with length 1, leaving the letter to the caller as a unit.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    // strtod wants a terminated string; numbers are short.
    char buffer[64];
    const size_t n = std::min(i, sizeof buffer - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    *length = i;
    // The buffer holds the scanned characters, so strtod reads the same number this scan accepted.
    const double value = std::strtod(buffer, nullptr);
    // A value too large for a double, such as 1e999, becomes infinity and is refused here, after
    // length has already been set.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// Writes a number for SVG text with up to seven significant digits: 0.1 + 0.2 prints 0.3,
// 1234567.8 prints 1234568, and 12345678 switches to exponent form, 1.234568e+07.
std::string FormatNumber(double value)
{
    char buffer[32];
    // Tiny values, NaN and infinity print as 0, so a rounding leftover never shows as 1e-17 or -0.
    if (!std::isfinite(value) || std::fabs(value) < 1e-9)
        value = 0.0;
    std::snprintf(buffer, sizeof buffer, "%.7g", value);
    return buffer;
}

} // namespace

// Returns a view into the same characters, valid only as long as the caller's text is.
std::string_view TrimAscii(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

namespace {

// A number and whatever follows it (its unit), in text trimmed of white space; none when the text
// does not start with a number.
struct Quantity {
    double value;
    // Everything after the number to the end of the trimmed text, space included: "10 px" gives "
    // px", which matches none of the unit comparisons in this file.
    std::string_view unit;
};

// "1.5s" gives 1.5 and "s"; "s" alone gives none because ScanNumber finds no digits.
std::optional<Quantity> ScanQuantity(std::string_view text)
{
    text = TrimAscii(text);
    size_t length = 0;
    const std::optional<double> value = ScanNumber(text, &length);
    if (!value)
        return std::nullopt;
    return Quantity{*value, text.substr(length)};
}

} // namespace

// Splits at commas outside parentheses and trims each part: "cubic-bezier(0,0,1,1), linear" gives
// two parts. Empty text gives one empty part, and "a,,b" or a trailing comma keeps the empty
// parts.
std::vector<std::string_view> SplitCssList(std::string_view text)
{
    std::vector<std::string_view> parts;
    // Nesting level of parentheses; an unmatched ')' is ignored rather than driving it below zero,
    // so later commas still split.
    int depth = 0;
    size_t start = 0;
    // Running on to i == size pushes the text after the last comma as the final part.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || (text[i] == ',' && depth == 0)) {
            parts.push_back(TrimAscii(text.substr(start, i - start)));
            start = i + 1;
        } else if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')' && depth > 0) {
            --depth;
        }
    }
    return parts;
}

// ---- Timing ---------------------------------------------------------------------------------

double ActiveDuration(const AnimTiming& timing)
{
    // NaN marks a repeatCount or repeatDur that is not given. With dur 2: no limits give 2;
    // repeatCount 3 gives 6; repeatCount 3 with repeatDur 5 gives min(6, 5) = 5.
    const bool hasCount = !std::isnan(timing.repeatCount), hasRepeatDur = !std::isnan(timing.repeatDur);
    const double dur = timing.dur;
    if (!hasCount && !hasRepeatDur)
        return dur;
    double byCount = kIndefinite, byDur = kIndefinite;
    if (hasCount)
        byCount = timing.repeatCount * dur;  // indefinite either way stays indefinite
    if (hasRepeatDur)
        byDur = timing.repeatDur;
    return std::min(byCount, byDur);
}

namespace {

// Builds the interval starting at begins[beginIndex]; begins and ends must be sorted ascending for
// the binary search and the next-begin rule. It ends at the earliest of begin plus the active
// duration, the first end time at or after the begin, and the next begin: with begins {0, 5}, ends
// {4} and an active duration of 6, the intervals are [0, 4) and [5, 11).
AnimInterval IntervalFrom(const AnimTiming& timing, size_t beginIndex)
{
    AnimInterval interval;
    interval.begin = timing.begins[beginIndex];
    double end = interval.begin + ActiveDuration(timing);
    // lower_bound takes an end equal to the begin, which gives that interval zero length.
    const auto firstEnd = std::lower_bound(timing.ends.begin(), timing.ends.end(), interval.begin);
    if (firstEnd != timing.ends.end())
        end = std::min(end, *firstEnd);
    // A later begin cuts the current interval short, so intervals built here never overlap.
    if (beginIndex + 1 < timing.begins.size())
        end = std::min(end, timing.begins[beginIndex + 1]);
    interval.end = end;
    return interval;
}

} // namespace

// Picks the interval of the last begin at or before t: with begins {0, 5}, t = 5 takes the one
// from 5 and t = 4.9 the one from 0. None when t precedes every begin; the interval found may
// already have ended, which SampleInterval settles with freeze.
std::optional<AnimInterval> IntervalAt(const AnimTiming& timing, double t)
{
    const auto after = std::upper_bound(timing.begins.begin(), timing.begins.end(), t);
    if (after == timing.begins.begin())
        return std::nullopt;
    return IntervalFrom(timing, static_cast<size_t>(after - timing.begins.begin()) - 1);
}

// The first interval regardless of time; none when there are no begin times.
std::optional<AnimInterval> FirstInterval(const AnimTiming& timing)
{
    if (timing.begins.empty())
        return std::nullopt;
    return IntervalFrom(timing, 0);
}

// Same search as IntervalAt over ready-made intervals, which must be sorted by begin; end times
// play no part in the choice.
std::optional<AnimInterval> IntervalAmong(const std::vector<AnimInterval>& intervals, double t)
{
    const auto after = std::upper_bound(intervals.begin(), intervals.end(), t,
                                        [](double time, const AnimInterval& interval) { return time < interval.begin; });
    if (after == intervals.begin())
        return std::nullopt;
    return *(after - 1);
}

AnimSample SampleTiming(const AnimTiming& timing, double t)
{
    return SampleInterval(timing, IntervalAt(timing, t), t);
}

// Turns an interval and a time into an iteration and a progress in [0, 1]. Without an interval, or
// past its end without freeze, the sample keeps its defaults and is not in effect; a frozen sample
// holds the state at the interval's end.
AnimSample SampleInterval(const AnimTiming& timing, const std::optional<AnimInterval>& interval, double t)
{
    AnimSample sample;
    if (!interval)
        return sample;
    double local = t - interval->begin;
    // The end itself lies outside the interval, so at t equal to end the frozen value, or nothing,
    // applies.
    const bool active = t < interval->end;
    if (!active) {
        if (!timing.freeze)
            return sample;
        local = interval->end - interval->begin;
    }
    sample.inEffect = true;
    const double dur = timing.dur;
    // A NaN, infinite or non-positive simple duration cannot be divided into repeats; the
    // animation is then in effect at progress 0.
    if (!std::isfinite(dur) || dur <= 0.0) {
        sample.progress = 0.0;
        return sample;
    }
    // With dur 2 and t three seconds into an active interval, iteration is 1 and within is 1,
    // giving progress 0.5.
    double iteration = std::floor(local / dur);
    double within = local - iteration * dur;
    // Example: dur 2 and a frozen interval of length 6 give local 6, iteration 3 and within 0,
    // which becomes iteration 2 at progress 1. The tolerance absorbs rounding in the division;
    // iteration > 0 keeps a zero-length frozen interval at iteration 0, progress 0.
    if (!active && within <= dur * 1e-9 && iteration > 0) {
        // Frozen at the end of a whole repeat: the last value of that repeat.
        iteration -= 1;
        within = dur;
    }
    sample.iteration = iteration;
    sample.progress = std::clamp(within / dur, 0.0, 1.0);
    return sample;
}

// Reads an SMIL clock value in seconds. Colon forms: "01:30" is 90 and "1:02:03.5" is 3723.5.
// Otherwise a number with unit s, ms, min or h: "250ms" is 0.25, "2min" 120, a bare "3" is 3.
// Units are case-sensitive and must follow the number directly, so "3 s" gives none.
std::optional<double> ParseClockValue(std::string_view text)
{
    text = TrimAscii(text);
    if (text.empty())
        return std::nullopt;
    // Full and partial clock values: hh:mm:ss(.f) or mm:ss(.f).
    if (text.find(':') != std::string_view::npos) {
        double parts[3] = {0, 0, 0};
        int count = 0;
        size_t start = 0;
        // Reads colon-separated pieces, at most three; substr with npos as the count takes the
        // rest of the text for the last piece.
        while (start <= text.size() && count < 3) {
            const size_t colon = text.find(':', start);
            const std::string_view piece = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
            size_t length = 0;
            const std::optional<double> value = ScanNumber(piece, &length);
            // Each piece must be a whole non-negative number with nothing else, so ":30", "1:x"
            // and "-1:30" give none.
            if (!value || length != piece.size() || *value < 0)
                return std::nullopt;
            parts[count++] = *value;
            if (colon == std::string_view::npos)
                break;
            start = colon + 1;
        }
        if (count == 2)
            return parts[0] * 60 + parts[1];
        if (count == 3)
            return parts[0] * 3600 + parts[1] * 60 + parts[2];
        return std::nullopt;
    }
    const std::optional<Quantity> q = ScanQuantity(text);
    if (!q)
        return std::nullopt;
    // Plain timecounts keep their sign, so "-1s" is -1, unlike the clock forms.
    if (q->unit.empty() || q->unit == "s")
        return q->value;
    if (q->unit == "ms")
        return q->value / 1000.0;
    if (q->unit == "min")
        return q->value * 60.0;
    if (q->unit == "h")
        return q->value * 3600.0;
    return std::nullopt;
}

// ---- Values ---------------------------------------------------------------------------------

double CubicBezierAt(double x1, double y1, double x2, double y2, double x)
{
    // Evaluates a cubic Bezier with end points (0, 0) and (1, 1): finds the parameter s whose x
    // equals the input, then returns y at that s. Inputs outside [0, 1] give exactly 0 or 1; for
    // ease (0.25, 0.1, 0.25, 1), x 0.5 gives about 0.80.
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    // One coordinate of the curve for control values a and b, with the end values 0 and 1 built
    // in.
    const auto curve = [](double a, double b, double s) {
        const double u = 1.0 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // Bisection on x(s), which rises monotonically for control x in [0, 1].
    double lo = 0.0, hi = 1.0, s = x;
    // Forty halvings narrow s to within 2^-40; y controls outside [0, 1] can still give results
    // outside that range.
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (curve(x1, x2, s) < x)
            lo = s;
        else
            hi = s;
    }
    return curve(y1, y2, (lo + hi) / 2);
}

// Finds which pair of values progress falls between (index) and how far toward the next
// (fraction). Discrete mode sets an index only. Otherwise key times, when there is one per value,
// bound the segments; without them values are spread evenly; paced mode uses running distance
// totals, and spline mode reshapes the fraction.
ValuePlace PlaceAmongValues(double progress, size_t count, CalcMode mode, const std::vector<double>& keyTimes,
                            const std::vector<double>& splines, const std::vector<double>& distances)
{
    ValuePlace place;
    if (count <= 1)
        return place;
    progress = progress >= 0.0 ? std::min(progress, 1.0) : 0.0;  // NaN too
    // Key times of the wrong length are ignored, falling back to even spacing.
    const bool haveKeys = keyTimes.size() == count;
    if (mode == CalcMode::Discrete) {
        if (haveKeys) {
            const auto after = std::upper_bound(keyTimes.begin(), keyTimes.end(), progress);
            place.index = after == keyTimes.begin() ? 0 : static_cast<size_t>(after - keyTimes.begin()) - 1;
        } else {
            // Evenly spread discrete values take equal shares: with 4 values, progress 0.5 gives
            // index 2 and progress 1 gives min(3, 4) = 3.
            place.index = std::min(count - 1, static_cast<size_t>(progress * static_cast<double>(count)));
        }
        return place;
    }
    // At the end the last value applies exactly, rather than the previous segment at fraction 1.
    if (progress >= 1.0) {
        place.index = count - 1;
        return place;
    }
    // Needs one running total per value and a positive last total; otherwise it falls through to
    // key times or even spacing. Totals {0, 3, 8} at progress 0.5 give target 4, which lies in
    // segment 1 at fraction (4 - 3) / 5 = 0.2.
    if (mode == CalcMode::Paced && distances.size() == count && distances.back() > 0.0) {
        const double target = progress * distances.back();
        const auto after = std::upper_bound(distances.begin(), distances.end(), target);
        // max(1, ...) - 1 keeps i at 0 when the target precedes the first total, and count - 2
        // keeps i + 1 inside the vector.
        const size_t i = std::min(count - 2, static_cast<size_t>(std::max<ptrdiff_t>(1, after - distances.begin())) - 1);
        const double span = distances[i + 1] - distances[i];
        place.index = i;
        // A zero-length step between totals stays at fraction 0, unlike equal key times below.
        place.fraction = span > 0.0 ? std::clamp((target - distances[i]) / span, 0.0, 1.0) : 0.0;
        return place;
    }
    size_t i = 0;
    double fraction = 0.0;
    // Key times {0, 0.2, 1} at progress 0.6: upper_bound lands on index 2, so i is 1, span 0.8 and
    // fraction 0.5.
    if (haveKeys) {
        const auto after = std::upper_bound(keyTimes.begin(), keyTimes.end(), progress);
        i = std::min(count - 2, static_cast<size_t>(std::max<ptrdiff_t>(1, after - keyTimes.begin())) - 1);
        const double span = keyTimes[i + 1] - keyTimes[i];
        // Two equal key times give a zero span; the fraction is then 1, jumping straight to the
        // later value.
        fraction = span > 0.0 ? std::clamp((progress - keyTimes[i]) / span, 0.0, 1.0) : 1.0;
    } else {
        // Three values at progress 0.75 scale to 1.5, so i is 1 and fraction 0.5.
        const double scaled = progress * static_cast<double>(count - 1);
        i = std::min(count - 2, static_cast<size_t>(scaled));
        fraction = std::clamp(scaled - static_cast<double>(i), 0.0, 1.0);
    }
    // keySplines holds four control numbers per segment; a segment whose four are missing stays
    // linear.
    if (mode == CalcMode::Spline && splines.size() >= 4 * (i + 1))
        fraction = CubicBezierAt(splines[4 * i], splines[4 * i + 1], splines[4 * i + 2], splines[4 * i + 3], fraction);
    place.index = i;
    place.fraction = fraction;
    return place;
}

// Splits text into its numbers and a frame: the text with each number replaced by '#' and white
// space and commas dropped. "translate(10px, 5)" gives frame "translate(#px#)" and numbers {10,
// 5}. Dropping separators lets "10,20" and "10 20" share a frame, which MixNumeric, AddNumeric and
// NumericDistance require.
NumericValue ParseNumeric(std::string_view text)
{
    NumericValue value;
    text = TrimAscii(text);
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsSpace(c) || c == ',') {
            ++i;
            continue;
        }
        size_t length = 0;
        // A sign or point that starts no number, as in "stop-color", is kept as a frame character;
        // "1em" scans as 1 followed by the letters e and m.
        if ((IsDigit(c) || c == '.' || c == '-' || c == '+')) {
            if (const std::optional<double> number = ScanNumber(text.substr(i), &length)) {
                value.frame.push_back('#');
                value.numbers.push_back(*number);
                i += length;
                continue;
            }
        }
        value.frame.push_back(c);
        ++i;
    }
    return value;
}

namespace {

// Whether the letters from frame[at] on are a unit written right after its number.
bool IsUnitAt(const std::string& frame, size_t at)
{
    // Reads the whole run of letters, so the word must equal a unit exactly and case-sensitively:
    // "px" is one, "pxa" and "PX" are not.
    size_t end = at;
    while (end < frame.size() && std::isalpha(static_cast<unsigned char>(frame[end])))
        ++end;
    const std::string word = frame.substr(at, end - at);
    static const char* const kUnits[] = {"px", "em", "ex", "pt", "pc", "cm", "mm", "in", "deg", "rad", "grad",
                                         "turn", "s", "ms", "vw", "vh", "rem"};
    for (const char* unit : kUnits)
        if (word == unit)
            return true;
    return false;
}

} // namespace

// Rebuilds text from a frame, replacing each '#' with the next number by FormatNumber. Frame
// "translate(#px#)" with {10, 5} gives "translate(10px 5)", and "M##L##" with {10, 20, 30, 40}
// gives "M 10 20 L 30 40".
std::string FormatNumeric(const NumericValue& value)
{
    std::string text;
    size_t n = 0;
    char previous = 0;
    const std::string& frame = value.frame;
    for (size_t i = 0; i < frame.size(); ++i) {
        const char c = frame[i];
        // Two numbers in a row are separated by a space; a number right after '(' or at the very
        // start is not.
        if (c == '#' && n < value.numbers.size()) {
            if (previous != 0 && previous != '(')
                text.push_back(' ');
            text += FormatNumber(value.numbers[n++]);
        } else {
            // A unit, a closing parenthesis or a percent sign follows its number directly; anything
            // else, a command letter or the next function, is set apart.
            const bool letter = std::isalpha(static_cast<unsigned char>(c)) != 0;
            // After a number only a unit, ')' or '%' attaches; after a letter, '(' or other
            // punctuation everything attaches; after ')' a non-letter attaches while a letter, the
            // next function name, is spaced, so "rotate(#)scale(#)" becomes "rotate(5) scale(2)".
            const bool attached = (previous == '#' && ((letter && IsUnitAt(frame, i)) || c == ')' || c == '%')) ||
                                  (previous != '#' && previous != ')' ) || (previous == ')' && !letter);
            if (previous != 0 && !attached)
                text.push_back(' ');
            text.push_back(c);
        }
        previous = c;
    }
    return text;
}

// Interpolates slot by slot when both values share frame and count: "translate(0 0)" to
// "translate(10 20)" at f 0.25 gives "translate(2.5 5)". Otherwise it switches discretely, a
// before f 0.5 and b from 0.5 on; f is not clamped, so values outside [0, 1] extrapolate.
NumericValue MixNumeric(const NumericValue& a, const NumericValue& b, double f)
{
    if (a.frame != b.frame || a.numbers.size() != b.numbers.size())
        return f < 0.5 ? a : b;
    NumericValue mixed = a;
    for (size_t i = 0; i < mixed.numbers.size(); ++i)
        mixed.numbers[i] = a.numbers[i] + (b.numbers[i] - a.numbers[i]) * f;
    return mixed;
}

// Adds b scaled by times to a, slot by slot: a {10} and b {5} with times 2 give {20}. Mismatched
// frames return b unchanged.
NumericValue AddNumeric(const NumericValue& a, const NumericValue& b, double times)
{
    if (a.frame != b.frame || a.numbers.size() != b.numbers.size())
        return b;
    NumericValue sum = a;
    for (size_t i = 0; i < sum.numbers.size(); ++i)
        sum.numbers[i] += b.numbers[i] * times;
    return sum;
}

// Euclidean distance over all slots: (0, 0) to (3, 4) is 5. Mismatched frames count as 0, and a
// last running total of 0 makes PlaceAmongValues leave paced mode.
double NumericDistance(const NumericValue& a, const NumericValue& b)
{
    if (a.frame != b.frame || a.numbers.size() != b.numbers.size())
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.numbers.size(); ++i)
        sum += (b.numbers[i] - a.numbers[i]) * (b.numbers[i] - a.numbers[i]);
    return std::sqrt(sum);
}

namespace {

// rgb packs red, green and blue as 0xRRGGBB, unpacked by shifts in ParseAnimColor.
struct NamedColor {
    const char* name;
    uint32_t rgb;
};

// The basic names and the extended ones seen in animated drawings.
constexpr NamedColor kNamedColors[] = {
    {"black", 0x000000},      {"silver", 0xc0c0c0},    {"gray", 0x808080},       {"grey", 0x808080},
    {"white", 0xffffff},      {"maroon", 0x800000},    {"red", 0xff0000},        {"purple", 0x800080},
    {"fuchsia", 0xff00ff},    {"magenta", 0xff00ff},   {"green", 0x008000},      {"lime", 0x00ff00},
    {"olive", 0x808000},      {"yellow", 0xffff00},    {"navy", 0x000080},       {"blue", 0x0000ff},
    {"teal", 0x008080},       {"aqua", 0x00ffff},      {"cyan", 0x00ffff},       {"orange", 0xffa500},
    {"pink", 0xffc0cb},       {"gold", 0xffd700},      {"brown", 0xa52a2a},      {"darkgray", 0xa9a9a9},
    {"darkgrey", 0xa9a9a9},   {"lightgray", 0xd3d3d3}, {"lightgrey", 0xd3d3d3},  {"dimgray", 0x696969},
    {"dimgrey", 0x696969},    {"darkred", 0x8b0000},   {"darkblue", 0x00008b},   {"darkgreen", 0x006400},
    {"lightblue", 0xadd8e6},  {"skyblue", 0x87ceeb},   {"steelblue", 0x4682b4},  {"royalblue", 0x4169e1},
    {"dodgerblue", 0x1e90ff}, {"tomato", 0xff6347},    {"coral", 0xff7f50},      {"crimson", 0xdc143c},
    {"orangered", 0xff4500},  {"violet", 0xee82ee},    {"indigo", 0x4b0082},     {"turquoise", 0x40e0d0},
    {"salmon", 0xfa8072},     {"khaki", 0xf0e68c},     {"beige", 0xf5f5dc},      {"ivory", 0xfffff0},
    {"lavender", 0xe6e6fa},   {"plum", 0xdda0dd},      {"orchid", 0xda70d6},     {"tan", 0xd2b48c},
    {"chocolate", 0xd2691e},  {"firebrick", 0xb22222}, {"seagreen", 0x2e8b57},   {"limegreen", 0x32cd32},
    {"forestgreen", 0x228b22}, {"slategray", 0x708090}, {"slategrey", 0x708090}, {"whitesmoke", 0xf5f5f5},
    {"gainsboro", 0xdcdcdc},  {"deepskyblue", 0x00bfff}, {"hotpink", 0xff69b4},  {"deeppink", 0xff1493},
    {"greenyellow", 0xadff2f}, {"yellowgreen", 0x9acd32}, {"lightgreen", 0x90ee90}, {"darkorange", 0xff8c00},
    {"mediumpurple", 0x9370db}, {"rebeccapurple", 0x663399}, {"midnightblue", 0x191970},
    {"cornflowerblue", 0x6495ed}, {"lightcoral", 0xf08080}, {"darkviolet", 0x9400d3}, {"goldenrod", 0xdaa520},
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

// Reads #hex, rgb()/rgba() and names from the table into channels 0 to 255 and alpha 0 to 1, or
// none. Every character after '#' must be a hex digit and only lengths 3, 4, 6 and 8 are accepted.
std::optional<AnimColor> ParseAnimColor(std::string_view text)
{
    text = TrimAscii(text);
    if (text.empty())
        return std::nullopt;
    AnimColor color;
    if (text[0] == '#') {
        const std::string_view hex = text.substr(1);
        for (const char c : hex)
            if (HexDigit(c) < 0)
                return std::nullopt;
        // Short forms scale each digit by 17 so that f becomes 255, as in "#abc" where a gives 10
        // * 17 = 170; a fourth digit is alpha.
        if (hex.size() == 3 || hex.size() == 4) {
            color.r = HexDigit(hex[0]) * 17;
            color.g = HexDigit(hex[1]) * 17;
            color.b = HexDigit(hex[2]) * 17;
            if (hex.size() == 4)
                color.a = HexDigit(hex[3]) * 17 / 255.0;
            return color;
        }
        if (hex.size() == 6 || hex.size() == 8) {
            color.r = HexDigit(hex[0]) * 16 + HexDigit(hex[1]);
            color.g = HexDigit(hex[2]) * 16 + HexDigit(hex[3]);
            color.b = HexDigit(hex[4]) * 16 + HexDigit(hex[5]);
            if (hex.size() == 8)
                color.a = (HexDigit(hex[6]) * 16 + HexDigit(hex[7])) / 255.0;
            return color;
        }
        return std::nullopt;
    }
    const size_t open = text.find('(');
    if (open != std::string_view::npos) {
        const std::string_view name = TrimAscii(text.substr(0, open));
        // The function name is matched case-insensitively and the text must end with ')'; the
        // slice below drops '(' and that ')'.
        if (!(EqualsIgnoringCase(name, "rgb") || EqualsIgnoringCase(name, "rgba")) || text.back() != ')')
            return std::nullopt;
        std::string_view inner = text.substr(open + 1, text.size() - open - 2);
        double channels[4] = {0, 0, 0, 1};
        int count = 0;
        // Commas, '/' and white space all separate, so "rgb(255,0,0)" and "rgb(255 0 0 / 50%)"
        // both read. A percent scales a colour channel by 2.55 (50% is 127.5) and alpha by 1/100.
        while (count < 4) {
            inner = TrimAscii(inner);
            if (inner.empty())
                break;
            if (inner[0] == ',' || inner[0] == '/') {
                inner.remove_prefix(1);
                continue;
            }
            size_t length = 0;
            const std::optional<double> number = ScanNumber(inner, &length);
            if (!number)
                return std::nullopt;
            double value = *number;
            inner.remove_prefix(length);
            const bool percent = !inner.empty() && inner[0] == '%';
            if (percent) {
                inner.remove_prefix(1);
                value = count < 3 ? value * 2.55 : value / 100.0;
            }
            channels[count++] = value;
        }
        // Fewer than three numbers, or text left after four of them, gives none; the channels and
        // alpha are then clamped into range.
        if (count < 3 || !TrimAscii(inner).empty())
            return std::nullopt;
        color.r = std::clamp(channels[0], 0.0, 255.0);
        color.g = std::clamp(channels[1], 0.0, 255.0);
        color.b = std::clamp(channels[2], 0.0, 255.0);
        color.a = std::clamp(channels[3], 0.0, 1.0);
        return color;
    }
    // Names are compared case-insensitively, entry by entry; a named colour sets only red, green
    // and blue.
    for (const NamedColor& named : kNamedColors)
        if (EqualsIgnoringCase(text, named.name)) {
            color.r = (named.rgb >> 16) & 0xff;
            color.g = (named.rgb >> 8) & 0xff;
            color.b = named.rgb & 0xff;
            return color;
        }
    // transparent sets only alpha to 0, leaving the channels as AnimColor starts them.
    if (EqualsIgnoringCase(text, "transparent")) {
        color.a = 0;
        return color;
    }
    return std::nullopt;
}

// Writes rgb(r,g,b) when alpha is 1 or more, else rgba with alpha to four significant digits.
// Channels are clamped and rounded half away from zero: {127.5, 0, 0, 0.5} gives
// "rgba(128,0,0,0.5)".
std::string FormatAnimColor(const AnimColor& color)
{
    char buffer[64];
    const auto channel = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
    if (color.a >= 1.0)
        std::snprintf(buffer, sizeof buffer, "rgb(%d,%d,%d)", channel(color.r), channel(color.g), channel(color.b));
    else
        std::snprintf(buffer, sizeof buffer, "rgba(%d,%d,%d,%.4g)", channel(color.r), channel(color.g),
                      channel(color.b), std::clamp(color.a, 0.0, 1.0));
    return buffer;
}

// Linear in each channel, alpha included; nothing is clamped, so f outside [0, 1] can leave range
// until FormatAnimColor clamps.
AnimColor MixColor(const AnimColor& a, const AnimColor& b, double f)
{
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
}

// Exact, case-sensitive attribute names whose values are read as colours.
bool IsColorAttribute(std::string_view name)
{
    return name == "fill" || name == "stroke" || name == "color" || name == "stop-color" || name == "flood-color" ||
           name == "lighting-color";
}

// ---- Transforms -----------------------------------------------------------------------------

std::optional<TransformType> ParseTransformType(std::string_view text)
{
    // An empty type means translate; names are case-sensitive, and an unknown one gives none.
    text = TrimAscii(text);
    if (text.empty() || text == "translate")
        return TransformType::Translate;
    if (text == "scale")
        return TransformType::Scale;
    if (text == "rotate")
        return TransformType::Rotate;
    if (text == "skewX")
        return TransformType::SkewX;
    if (text == "skewY")
        return TransformType::SkewY;
    return std::nullopt;
}

// Returns three parameters, filling what the text leaves out. Translate misses y as 0; scale "2"
// gives {2, 2, 0} and nothing gives {1, 1, 0}; rotate takes its centre only when three numbers are
// given, so "45 10" gives {45, 0, 0}; skews use the first number. Extra numbers are ignored.
std::vector<double> TransformParameters(TransformType type, std::string_view text)
{
    const NumericValue parsed = ParseNumeric(text);
    std::vector<double> p(3, 0.0);
    const std::vector<double>& n = parsed.numbers;
    switch (type) {
    case TransformType::Translate:
        p[0] = n.size() > 0 ? n[0] : 0.0;
        p[1] = n.size() > 1 ? n[1] : 0.0;
        break;
    case TransformType::Scale:
        p[0] = n.size() > 0 ? n[0] : 1.0;
        p[1] = n.size() > 1 ? n[1] : p[0];
        break;
    case TransformType::Rotate:
        p[0] = n.size() > 0 ? n[0] : 0.0;
        p[1] = n.size() > 2 ? n[1] : 0.0;
        p[2] = n.size() > 2 ? n[2] : 0.0;
        break;
    case TransformType::SkewX:
    case TransformType::SkewY:
        p[0] = n.size() > 0 ? n[0] : 0.0;
        break;
    }
    return p;
}

// Missing parameters print as 0, and rotate always writes its centre: {45} becomes "rotate(45 0
// 0)".
std::string FormatTransform(TransformType type, const std::vector<double>& p)
{
    const auto n = [&p](size_t i) { return FormatNumber(i < p.size() ? p[i] : 0.0); };
    switch (type) {
    case TransformType::Translate:
        return "translate(" + n(0) + " " + n(1) + ")";
    case TransformType::Scale:
        return "scale(" + n(0) + " " + n(1) + ")";
    case TransformType::Rotate:
        return "rotate(" + n(0) + " " + n(1) + " " + n(2) + ")";
    case TransformType::SkewX:
        return "skewX(" + n(0) + ")";
    case TransformType::SkewY:
        return "skewY(" + n(0) + ")";
    }
    return {};
}

namespace {

// A CSS angle in degrees; none when not an angle (a bare 0 is one).
std::optional<double> CssAngle(std::string_view text)
{
    // Any number without a unit counts as degrees; "0.5turn" is 180 and "100grad" 90; units other
    // than deg, rad, turn and grad give none.
    const std::optional<Quantity> q = ScanQuantity(text);
    if (!q)
        return std::nullopt;
    if (q->unit == "deg" || q->unit.empty())
        return q->value;
    if (q->unit == "rad")
        return q->value * 180.0 / kPi;
    if (q->unit == "turn")
        return q->value * 360.0;
    if (q->unit == "grad")
        return q->value * 0.9;
    return std::nullopt;
}

// A CSS length in user units; px and unitless only.
std::optional<double> CssLength(std::string_view text)
{
    // "10px" and "10" give 10; em, % and other units give none.
    const std::optional<Quantity> q = ScanQuantity(text);
    if (q && (q->unit.empty() || q->unit == "px"))
        return q->value;
    return std::nullopt;
}

std::optional<double> CssNumber(std::string_view text)
{
    // A bare number, or a percentage as a fraction: "50%" gives 0.5.
    const std::optional<Quantity> q = ScanQuantity(text);
    if (q && q->unit.empty())
        return q->value;
    if (q && q->unit == "%")
        return q->value / 100.0;
    return std::nullopt;
}

} // namespace

// Rewrites a CSS transform list as SVG transform text, one function at a time. Empty text or none
// gives an empty string, a result rather than a failure. An unknown function, wrong argument count
// or wrong unit makes the whole list none; "translateX(10px) rotate(0.25turn)" gives "translate(10
// 0) rotate(90)" and "scale(50%)" gives "scale(0.5 0.5)".
std::optional<std::string> CssTransformToSvg(std::string_view text)
{
    text = TrimAscii(text);
    if (text.empty() || text == "none")
        return std::string();
    std::string out;
    while (!text.empty()) {
        // The first ')' ends the function, so an argument with its own parentheses, as in
        // translate(calc(1px)), does not read and the list fails.
        const size_t open = text.find('(');
        const size_t close = text.find(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            return std::nullopt;
        const std::string_view name = TrimAscii(text.substr(0, open));
        std::vector<std::string_view> args;
        {
            std::string_view inner = text.substr(open + 1, close - open - 1);
            // Commas or white space between arguments.
            size_t start = 0;
            // Commas and white space both separate and empty pieces are skipped, so "10px, 5px"
            // and "10px 5px" give the same two arguments.
            for (size_t i = 0; i <= inner.size(); ++i)
                if (i == inner.size() || inner[i] == ',' || IsSpace(inner[i])) {
                    if (i > start)
                        args.push_back(inner.substr(start, i - start));
                    start = i + 1;
                }
        }
        text = TrimAscii(text.substr(close + 1));
        std::vector<double> v;
        // The arguments read by one kind of value, between min and max of them.
        const auto read = [&](size_t min, size_t max, std::optional<double> (*value)(std::string_view)) {
            if (args.size() < min || args.size() > max)
                return false;
            for (const auto arg : args) {
                const std::optional<double> number = value(arg);
                if (!number)
                    return false;
                v.push_back(*number);
            }
            return true;
        };
        const auto lengths = [&](size_t min, size_t max) { return read(min, max, CssLength); };
        const auto numbers = [&](size_t min, size_t max) { return read(min, max, CssNumber); };
        const auto angles = [&](size_t min, size_t max) { return read(min, max, CssAngle); };
        std::string piece;
        // Single-axis forms fill the other axis with 0 for translation and 1 for scale, and a
        // one-argument scale repeats its value.
        if (name == "translate" && lengths(1, 2))
            piece = "translate(" + FormatNumber(v[0]) + " " + FormatNumber(v.size() > 1 ? v[1] : 0.0) + ")";
        else if (name == "translateX" && lengths(1, 1))
            piece = "translate(" + FormatNumber(v[0]) + " 0)";
        else if (name == "translateY" && lengths(1, 1))
            piece = "translate(0 " + FormatNumber(v[0]) + ")";
        else if (name == "scale" && numbers(1, 2))
            piece = "scale(" + FormatNumber(v[0]) + " " + FormatNumber(v.size() > 1 ? v[1] : v[0]) + ")";
        else if (name == "scaleX" && numbers(1, 1))
            piece = "scale(" + FormatNumber(v[0]) + " 1)";
        else if (name == "scaleY" && numbers(1, 1))
            piece = "scale(1 " + FormatNumber(v[0]) + ")";
        else if ((name == "rotate" || name == "rotateZ") && angles(1, 1))
            piece = "rotate(" + FormatNumber(v[0]) + ")";
        else if (name == "skewX" && angles(1, 1))
            piece = "skewX(" + FormatNumber(v[0]) + ")";
        else if (name == "skewY" && angles(1, 1))
            piece = "skewY(" + FormatNumber(v[0]) + ")";
        else if (name == "skew" && angles(1, 2))
            piece = "skewX(" + FormatNumber(v[0]) + ") skewY(" + FormatNumber(v.size() > 1 ? v[1] : 0.0) + ")";
        else if (name == "matrix" && numbers(6, 6)) {
            piece = "matrix(";
            for (size_t i = 0; i < 6; ++i)
                piece += (i ? " " : "") + FormatNumber(v[i]);
            piece += ")";
        } else
            return std::nullopt;
        if (!out.empty())
            out.push_back(' ');
        out += piece;
    }
    return out;
}

// Returns transform text of the same shape with every number set to the value that moves nothing:
// "translate(10 20) scale(2) rotate(30 5 5)" gives "translate(0 0) scale(1) rotate(0 0 0)", and a
// matrix becomes 1 0 0 1 0 0.
std::string IdentityTransformLike(const std::string& svgTransform)
{
    NumericValue value = ParseNumeric(svgTransform);
    // Scale's numbers are 1, everything else 0 (a matrix's a and d are 1).
    size_t n = 0;
    std::string function;
    size_t argument = 0;
    for (const char c : value.frame) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            // A letter after numbers starts a new word, so function holds only the run of letters
            // right before the numbers it governs.
            if (argument > 0 || function.empty() || function.back() == ')')
                function.clear();
            function.push_back(c);
            argument = 0;
        } else if (c == '#' && n < value.numbers.size()) {
            const bool one = (function.rfind("scale", 0) == 0) ||
                             (function.rfind("matrix", 0) == 0 && (argument == 0 || argument == 3));
            value.numbers[n++] = one ? 1.0 : 0.0;
            ++argument;
        } else if (c == ')') {
            function.clear();
            argument = 0;
        }
    }
    return FormatNumeric(value);
}

// ---- Motion ---------------------------------------------------------------------------------

MotionPath FlattenPath(std::string_view data, size_t maxPoints)
{
    MotionPath path;
    double cx = 0, cy = 0, startX = 0, startY = 0, lastCtrlX = 0, lastCtrlY = 0;
    char previous = 0;
    // Each length is the previous one plus the straight distance to the new point; points past
    // maxPoints are dropped.
    const auto add = [&](double x, double y) {
        if (path.x.size() >= maxPoints)
            return;
        double length = 0.0;
        if (!path.x.empty())
            length = path.length.back() + std::hypot(x - path.x.back(), y - path.y.back());
        path.x.push_back(x);
        path.y.push_back(y);
        path.length.push_back(length);
    };
    size_t i = 0;
    char command = 0;
    const auto skipSeparators = [&] {
        while (i < data.size() && (IsSpace(data[i]) || data[i] == ','))
            ++i;
    };
    const auto number = [&](double* out) {
        skipSeparators();
        size_t length = 0;
        const std::optional<double> value = ScanNumber(data.substr(i), &length);
        if (!value)
            return false;
        *out = *value;
        i += length;
        return true;
    };
    // Arc flags are single '0' or '1' characters, so "a10 10 0 115 5" reads large 1, sweep 1, x 5
    // and y 5.
    const auto flag = [&](double* out) {
        skipSeparators();
        if (i < data.size() && (data[i] == '0' || data[i] == '1')) {
            *out = data[i] - '0';
            ++i;
            return true;
        }
        return false;
    };
    constexpr int kCurveSteps = 16;
    while (path.x.size() < maxPoints) {
        skipSeparators();
        if (i >= data.size())
            break;
        // A letter sets the command; numbers without one repeat the last command, and numbers
        // before any command end the parse.
        if (std::isalpha(static_cast<unsigned char>(data[i]))) {
            command = data[i++];
        } else if (command == 0) {
            break;
        }
        const bool relative = command >= 'a' && command <= 'z';
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        // Relative coordinates are offset from the current point at the start of each segment, so
        // each repeated pair in "l10 0 10 0" moves a further 10.
        const double ox = relative ? cx : 0, oy = relative ? cy : 0;
        double v[7];
        // Close returns to the start of the last subpath and clears the command, so numbers right
        // after Z end the parse.
        if (c == 'Z') {
            cx = startX;
            cy = startY;
            add(cx, cy);
            previous = 'Z';
            command = 0;
            continue;
        }
        if (c == 'M' || c == 'L' || c == 'T') {
            if (!number(&v[0]) || !number(&v[1]))
                break;
            double x = ox + v[0], y = oy + v[1];
            if (c == 'T') {
                // T reflects the previous Q or T control through the current point; after any
                // other command the control is the current point and the curve is a straight line
                // sampled 16 times.
                const double qx = (previous == 'Q' || previous == 'T') ? 2 * cx - lastCtrlX : cx;
                const double qy = (previous == 'Q' || previous == 'T') ? 2 * cy - lastCtrlY : cy;
                for (int s = 1; s <= kCurveSteps; ++s) {
                    const double t = s / static_cast<double>(kCurveSteps), u = 1 - t;
                    add(u * u * cx + 2 * u * t * qx + t * t * x, u * u * cy + 2 * u * t * qy + t * t * y);
                }
                lastCtrlX = qx;
                lastCtrlY = qy;
            } else {
                add(x, y);
            }
            if (c == 'M') {
                startX = x;
                startY = y;
                // Further pairs after a moveto are lineto pairs, relative when the moveto was.
                command = relative ? 'l' : 'L';
            }
            cx = x;
            cy = y;
        } else if (c == 'H' || c == 'V') {
            if (!number(&v[0]))
                break;
            if (c == 'H')
                cx = ox + v[0];
            else
                cy = oy + v[0];
            add(cx, cy);
        } else if (c == 'C' || c == 'S' || c == 'Q') {
            double x1, y1, x2, y2, x, y;
            if (c == 'C') {
                if (!number(&v[0]) || !number(&v[1]) || !number(&v[2]) || !number(&v[3]) || !number(&v[4]) ||
                    !number(&v[5]))
                    break;
                x1 = ox + v[0], y1 = oy + v[1], x2 = ox + v[2], y2 = oy + v[3], x = ox + v[4], y = oy + v[5];
            } else if (c == 'S') {
                if (!number(&v[0]) || !number(&v[1]) || !number(&v[2]) || !number(&v[3]))
                    break;
                // S reflects the second control of a preceding C or S; otherwise the first control
                // is the current point.
                x1 = (previous == 'C' || previous == 'S') ? 2 * cx - lastCtrlX : cx;
                y1 = (previous == 'C' || previous == 'S') ? 2 * cy - lastCtrlY : cy;
                x2 = ox + v[0], y2 = oy + v[1], x = ox + v[2], y = oy + v[3];
            } else {
                if (!number(&v[0]) || !number(&v[1]) || !number(&v[2]) || !number(&v[3]))
                    break;
                const double qx = ox + v[0], qy = oy + v[1];
                x = ox + v[2], y = oy + v[3];
                // A quadratic becomes the equal cubic with controls two thirds of the way toward
                // its control point; lastCtrl keeps the quadratic control for a following T.
                x1 = cx + 2.0 / 3 * (qx - cx), y1 = cy + 2.0 / 3 * (qy - cy);
                x2 = x + 2.0 / 3 * (qx - x), y2 = y + 2.0 / 3 * (qy - y);
                lastCtrlX = qx;
                lastCtrlY = qy;
            }
            for (int s = 1; s <= kCurveSteps; ++s) {
                const double t = s / static_cast<double>(kCurveSteps), u = 1 - t;
                add(u * u * u * cx + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x,
                    u * u * u * cy + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y);
            }
            // After C or S the second cubic control is kept for a following S; Q has already
            // stored its own control.
            if (c != 'Q') {
                lastCtrlX = x2;
                lastCtrlY = y2;
            }
            cx = x;
            cy = y;
        } else if (c == 'A') {
            double rx, ry, angle, large, sweep, x, y;
            if (!number(&rx) || !number(&ry) || !number(&angle) || !flag(&large) || !flag(&sweep) || !number(&x) ||
                !number(&y))
                break;
            x += ox;
            y += oy;
            rx = std::fabs(rx);
            ry = std::fabs(ry);
            // A zero radius, an end equal to the current point, or radii whose product overflows
            // give a straight line to the end.
            if (rx == 0 || ry == 0 || (x == cx && y == cy) || !std::isfinite(rx * ry)) {
                add(x, y);
            } else {
                // The centre parameterisation of the SVG arc.
                const double phi = angle * kPi / 180, cosPhi = std::cos(phi), sinPhi = std::sin(phi);
                const double dx = (cx - x) / 2, dy = (cy - y) / 2;
                const double x1p = cosPhi * dx + sinPhi * dy, y1p = -sinPhi * dx + cosPhi * dy;
                const double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
                // Radii too small to reach the end are scaled up by sqrt(lambda) until they just
                // do.
                if (lambda > 1) {
                    rx *= std::sqrt(lambda);
                    ry *= std::sqrt(lambda);
                }
                const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
                const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
                double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
                // large == sweep picks the centre on the other side of the chord.
                if (large == sweep)
                    k = -k;
                const double cxp = k * rx * y1p / ry, cyp = -k * ry * x1p / rx;
                const double ccx = cosPhi * cxp - sinPhi * cyp + (cx + x) / 2;
                const double ccy = sinPhi * cxp + cosPhi * cyp + (cy + y) / 2;
                const double theta1 = std::atan2((y1p - cyp) / ry, (x1p - cxp) / rx);
                double delta = std::atan2((-y1p - cyp) / ry, (-x1p - cxp) / rx) - theta1;
                // The sweep flag fixes the turning direction: sweep 0 turns with negative delta,
                // sweep 1 with positive.
                if (sweep == 0 && delta > 0)
                    delta -= 2 * kPi;
                else if (sweep != 0 && delta < 0)
                    delta += 2 * kPi;
                const bool finite = std::isfinite(delta) && std::isfinite(ccx) && std::isfinite(ccy);
                // A half turn (delta pi) gives 16 steps, a quarter turn 8, a small arc at least 4;
                // a non-finite result adds only the end point.
                const int steps =
                    finite ? std::max(4, static_cast<int>(std::ceil(std::fabs(delta) / (kPi / 16)))) : 0;
                if (!finite)
                    add(x, y);
                for (int s = 1; s <= steps; ++s) {
                    const double th = theta1 + delta * s / steps;
                    add(ccx + rx * std::cos(th) * cosPhi - ry * std::sin(th) * sinPhi,
                        ccy + rx * std::cos(th) * sinPhi + ry * std::sin(th) * cosPhi);
                }
            }
            cx = x;
            cy = y;
        } else {
            break;
        }
        previous = c;
    }
    return path;
}

// Finds the point at a distance along the polyline, clamped to [0, total], and its heading in
// degrees. For x {0, 3}, y {0, 4}, length {0, 5} and distance 2.5, the point is (1.5, 2) at
// atan2(4, 3), about 53.13 degrees. An empty path gives the default point; a single point gives
// that point.
MotionPoint PointAlongPath(const MotionPath& path, double distance)
{
    MotionPoint point;
    if (path.x.empty())
        return point;
    if (path.x.size() == 1) {
        point.x = path.x[0];
        point.y = path.y[0];
        return point;
    }
    distance = std::clamp(distance, 0.0, path.total());
    const auto after = std::upper_bound(path.length.begin(), path.length.end(), distance);
    // upper_bound finds the first running length past distance and the segment before it holds the
    // point; at the very end min keeps the last segment with f 1.
    size_t i = static_cast<size_t>(std::max<ptrdiff_t>(1, after - path.length.begin())) - 1;
    i = std::min(i, path.x.size() - 2);
    // Past zero-length pieces, so that the direction is of a real one.
    size_t j = i;
    // The heading comes from the first segment of non-zero length at or after i; if only
    // zero-length ones remain, segment i is used and a zero direction gives angle 0.
    while (j + 1 < path.x.size() && path.length[j + 1] - path.length[j] <= 0)
        ++j;
    if (j + 1 >= path.x.size())
        j = i;
    const double span = path.length[i + 1] - path.length[i];
    const double f = span > 0 ? (distance - path.length[i]) / span : 0.0;
    point.x = path.x[i] + (path.x[i + 1] - path.x[i]) * f;
    point.y = path.y[i] + (path.y[i + 1] - path.y[i]) * f;
    const double dx = path.x[j + 1] - path.x[j], dy = path.y[j + 1] - path.y[j];
    point.angle = (dx == 0 && dy == 0) ? 0.0 : std::atan2(dy, dx) * 180.0 / kPi;
    return point;
}

// ---- CSS timing functions -------------------------------------------------------------------

std::optional<TimingFunction> ParseTimingFunction(std::string_view text)
{
    // Keywords and function names are exact and case-sensitive after trimming; step-start and
    // step-end are one step jumping at the start or end.
    text = TrimAscii(text);
    TimingFunction f;
    const auto bezier = [&f](double x1, double y1, double x2, double y2) {
        f.kind = TimingFunction::Kind::Bezier;
        f.x1 = x1, f.y1 = y1, f.x2 = x2, f.y2 = y2;
        return f;
    };
    if (text == "linear") {
        f.kind = TimingFunction::Kind::Linear;
        return f;
    }
    if (text == "ease")
        return bezier(0.25, 0.1, 0.25, 1.0);
    if (text == "ease-in")
        return bezier(0.42, 0, 1, 1);
    if (text == "ease-out")
        return bezier(0, 0, 0.58, 1);
    if (text == "ease-in-out")
        return bezier(0.42, 0, 0.58, 1);
    if (text == "step-start" || text == "step-end") {
        f.kind = TimingFunction::Kind::Steps;
        f.steps = 1;
        f.jump = text == "step-start" ? TimingFunction::Jump::Start : TimingFunction::Jump::End;
        return f;
    }
    const size_t open = text.find('(');
    if (open == std::string_view::npos || text.back() != ')')
        return std::nullopt;
    const std::string_view name = TrimAscii(text.substr(0, open));
    const std::vector<std::string_view> args = SplitCssList(text.substr(open + 1, text.size() - open - 2));
    if (name == "cubic-bezier" && args.size() == 4) {
        double v[4];
        for (int i = 0; i < 4; ++i) {
            size_t length = 0;
            const std::optional<double> n = ScanNumber(args[i], &length);
            if (!n || length != args[i].size())
                return std::nullopt;
            v[i] = *n;
        }
        // The x controls must lie in [0, 1], which keeps x rising so CubicBezierAt's bisection
        // finds a single s; y controls may overshoot.
        if (v[0] < 0 || v[0] > 1 || v[2] < 0 || v[2] > 1)
            return std::nullopt;
        return bezier(v[0], v[1], v[2], v[3]);
    }
    if (name == "steps" && (args.size() == 1 || args.size() == 2)) {
        size_t length = 0;
        const std::optional<double> n = ScanNumber(args[0], &length);
        // The count must be the whole argument and a whole number from 1 to a million: steps(2.5),
        // steps(0) and steps(3px) give none.
        if (!n || length != args[0].size() || *n < 1 || *n > 1e6 || *n != std::floor(*n))
            return std::nullopt;
        f.kind = TimingFunction::Kind::Steps;
        f.steps = static_cast<int>(*n);
        f.jump = TimingFunction::Jump::End;
        if (args.size() == 2) {
            const std::string_view j = args[1];
            if (j == "jump-start" || j == "start")
                f.jump = TimingFunction::Jump::Start;
            else if (j == "jump-end" || j == "end")
                f.jump = TimingFunction::Jump::End;
            else if (j == "jump-none")
                f.jump = TimingFunction::Jump::None;
            else if (j == "jump-both")
                f.jump = TimingFunction::Jump::Both;
            else
                return std::nullopt;
        }
        if (f.jump == TimingFunction::Jump::None && f.steps < 2)
            return std::nullopt;
        return f;
    }
    return std::nullopt;
}

// Maps input progress x to output progress. Steps counts whole steps passed, adds one for start
// and both jumps, and divides by the number of jumps: steps(4, end) at 0.3 gives 1/4, steps(4,
// start) 2/4, steps(3, jump-none) at 0.5 gives 1/2, and steps(3, jump-both) at 0 gives 1/4.
double ApplyTimingFunction(const TimingFunction& function, double x, bool beforeFlag)
{
    switch (function.kind) {
    case TimingFunction::Kind::Linear:
        return x;
    case TimingFunction::Kind::Bezier:
        return CubicBezierAt(function.x1, function.y1, function.x2, function.y2, x);
    case TimingFunction::Kind::Steps: {
        const int n = function.steps;
        double step = std::floor(x * n);
        if (function.jump == TimingFunction::Jump::Start || function.jump == TimingFunction::Jump::Both)
            step += 1;
        // beforeFlag on an exact step boundary takes the step before it: steps(4, start) at 0.25
        // gives 1/4 instead of 2/4.
        if (beforeFlag && std::floor(x * n) == x * n)
            step -= 1;
        // The clamps apply only for x inside [0, 1], so progress outside that range can yield
        // values below 0 or above 1.
        if (x >= 0 && step < 0)
            step = 0;
        int jumps = n;
        if (function.jump == TimingFunction::Jump::None)
            jumps = n - 1;
        else if (function.jump == TimingFunction::Jump::Both)
            jumps = n + 1;
        if (x <= 1 && step > jumps)
            step = jumps;
        return step / jumps;
    }
    }
    return x;
}

// Samples a CSS animation at time t: local time after the delay, overall progress counted in
// iterations, then a direction that may reverse it. Duration 2, 3 iterations and delay 1: t 4
// gives local 3 and overall 1.5, so iteration 1 at 0.5. Before the delay only fill backwards keeps
// it in effect; after the end only fill forwards does.
CssSample SampleCssTiming(const CssTiming& timing, double t)
{
    CssSample sample;
    const double local = t - timing.delay;
    const double duration = std::max(0.0, timing.duration);
    const double iterations = std::max(0.0, timing.iterations);
    const double activeDuration = duration * iterations;  // inf * 0 is NaN: a zero duration ends at once
    const double active = std::isnan(activeDuration) ? 0.0 : activeDuration;
    double overall = 0.0;  // iterations done, with the fraction
    if (local < 0) {
        if (!timing.fillBackwards)
            return sample;
        overall = 0.0;
    } else if (local >= active) {
        if (!timing.fillForwards)
            return sample;
        // Infinite iterations can end only with a zero duration, which holds overall 0, the start
        // of an iteration; 2.5 iterations end at iteration 2, progress 0.5.
        overall = std::isfinite(iterations) ? iterations : 0.0;
    } else {
        overall = duration > 0 ? local / duration : 0.0;
    }
    sample.inEffect = true;
    double iteration = std::floor(overall);
    double progress = overall - iteration;
    // With 3 iterations ended, overall 3 becomes iteration 2 at progress 1 rather than iteration 3
    // at 0.
    if (progress == 0.0 && overall > 0 && local >= active) {
        // Ended at the end of an iteration: that iteration's end.
        iteration -= 1;
        progress = 1.0;
    }
    bool reverse = false;
    // Alternate reverses odd iterations and alternate-reverse even ones; a backwards fill sits in
    // iteration 0, so reverse and alternate-reverse show it at progress 1.
    switch (timing.direction) {
    case CssTiming::Direction::Normal:
        break;
    case CssTiming::Direction::Reverse:
        reverse = true;
        break;
    case CssTiming::Direction::Alternate:
        reverse = std::fmod(iteration, 2.0) == 1.0;
        break;
    case CssTiming::Direction::AlternateReverse:
        reverse = std::fmod(iteration, 2.0) == 0.0;
        break;
    }
    sample.progress = reverse ? 1.0 - progress : progress;
    return sample;
}
