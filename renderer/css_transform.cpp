/*
 * Rewrites a CSS transform value into the transform attribute's syntax, or rejects it whole.
 * cssTransformAsAttribute cuts the value into name and parenthesised text, one function at a time.
 * appendCssFunction picks the argument kinds and the allowed count for that name. readArguments
 * splits the text at commas, and readArgument reads each piece through readCssNumber, turning
 * lengths into px and angles into degrees. appendFunction writes each result, numbers separated by
 * spaces, into one string that reaches the caller only after every function has read.
 */
#include "renderer/css_transform.h"

#include "renderer/ascii_case.h"
#include "renderer/ascii_space.h"
#include "renderer/css_values.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace lunasvg {

namespace {

// Turns radians into degrees for the rad unit, and degrees back into radians for skew's tangents.
constexpr double kPi = 3.14159265358979323846;

// Kind chooses which rows of the unit table an argument may use; Number allows no unit at all.
enum class Kind { Length, Angle, Number };

// One argument: a number and its unit, read whole. A length is in px or an absolute unit, an angle in
// deg, rad, grad or turn; 0 needs no unit. False for anything else (percentages, em, unitless
// non-zero lengths and angles).
bool readArgument(std::string_view text, Kind kind, double* value)
{
    // Trimming first lets "1px , 2px" read, since readArguments hands over the raw text between
    // commas.
    text = trimmedAsciiSpaces(text);
    if(text.empty())
        return false;
    double number = 0;
    if(!readCssNumber(text, &number) || !std::isfinite(number))
        return false;
    // readCssNumber has taken the number off text, so whatever is left is the unit: "2.5deg"
    // leaves "deg", and "3 px" leaves " px", which matches no unit.
    const std::string_view unit = text;
    if(kind == Kind::Number) {
        *value = number;
        // A plain number must end where its digits end; "2px" as a matrix entry fails here.
        return unit.empty();
    }

    // A bare number is only a length or an angle when it is zero, so "rotate(0)" reads but
    // "rotate(45)" does not.
    if(unit.empty()) {
        *value = 0;
        return number == 0;
    }

    // Lengths are scaled to px and angles to degrees; for example 1in becomes 96, 0.5turn becomes
    // 180, and 1rad becomes about 57.3.
    static const struct {
        std::string_view unit;
        Kind kind;
        double factor;
    } units[] = {
        {"px", Kind::Length, 1.0},
        {"in", Kind::Length, 96.0},
        {"cm", Kind::Length, 96.0 / 2.54},
        {"mm", Kind::Length, 96.0 / 25.4},
        {"q", Kind::Length, 96.0 / 101.6},
        {"pt", Kind::Length, 96.0 / 72.0},
        {"pc", Kind::Length, 16.0},
        {"deg", Kind::Angle, 1.0},
        {"rad", Kind::Angle, 180.0 / kPi},
        {"grad", Kind::Angle, 0.9},
        {"turn", Kind::Angle, 360.0},
    };
    for(const auto& entry : units) {
        // Unit names match ignoring case, and only within the kind asked for, so "deg" inside
        // translate() finds no row.
        if(entry.kind == kind && equalsIgnoringCase(unit, entry.unit)) {
            *value = number * entry.factor;
            // A finite number can still overflow once scaled (1e308in), and such a value is
            // refused.
            return std::isfinite(*value);
        }
    }

    // Percentages, em and any unit not in the table end here.
    return false;
}

// The arguments of one function, split at commas; false when one of them does not read.
bool readArguments(std::string_view text, const std::vector<Kind>& kinds, std::vector<double>& values)
{
    values.clear();
    size_t index = 0;
    while(true) {
        const size_t comma = text.find(',');
        const std::string_view argument = text.substr(0, comma);
        // Once the list of kinds runs out, its last entry repeats, so {N} covers all six matrix
        // arguments. The caller's read lambda checks how many arguments there were.
        const Kind kind = kinds[index < kinds.size() ? index : kinds.size() - 1];
        double value = 0;
        // An empty piece, as in "1,,2" or a trailing comma, trims to nothing and fails, which
        // rejects the whole function.
        if(!readArgument(argument, kind, &value))
            return false;
        values.push_back(value);
        ++index;
        if(comma == std::string_view::npos)
            return true;
        // The comma is dropped so the next piece starts just after it.
        text.remove_prefix(comma + 1);
    }
}

void appendFunction(std::string& out, const char* name, const std::vector<double>& values)
{
    // The space keeps functions apart in the attribute string when earlier ones were already
    // written.
    if(!out.empty())
        out.push_back(' ');
    out += name;
    out.push_back('(');
    for(size_t i = 0; i < values.size(); ++i) {
        char number[32];
        // Nine significant digits keep the converted value close; the first number has no leading
        // space, so the output reads "translate(10 0)".
        std::snprintf(number, sizeof number, i ? " %.9g" : "%.9g", values[i]);
        out += number;
    }

    out.push_back(')');
}

// One transform function with its arguments, written in the attribute's syntax.
bool appendCssFunction(std::string_view name, std::string_view arguments, std::string& out)
{
    const Kind L = Kind::Length, A = Kind::Angle, N = Kind::Number;
    std::vector<double> v;
    // The count is checked only after every argument has read, so "translate(1px, 2px, 3px)" fails
    // on its count, not on its kinds.
    auto read = [&](std::vector<Kind> kinds, size_t least, size_t most) {
        return readArguments(arguments, kinds, v) && v.size() >= least && v.size() <= most;
    };
    auto is = [&](std::string_view candidate) { return equalsIgnoringCase(name, candidate); };
    if(is("matrix")) {
        if(!read({N}, 6, 6))
            return false;
        appendFunction(out, "matrix", v);
    } else if(is("translate")) {
        if(!read({L}, 1, 2))
            return false;
        appendFunction(out, "translate", {v[0], v.size() > 1 ? v[1] : 0.0});
    } else if(is("translatex")) {
        if(!read({L}, 1, 1))
            return false;
        appendFunction(out, "translate", {v[0], 0.0});
    } else if(is("translatey")) {
        if(!read({L}, 1, 1))
            return false;
        appendFunction(out, "translate", {0.0, v[0]});
    } else if(is("scale")) {
        if(!read({N}, 1, 2))
            return false;
        appendFunction(out, "scale", {v[0], v.size() > 1 ? v[1] : v[0]});
    } else if(is("scalex")) {
        if(!read({N}, 1, 1))
            return false;
        appendFunction(out, "scale", {v[0], 1.0});
    } else if(is("scaley")) {
        if(!read({N}, 1, 1))
            return false;
        appendFunction(out, "scale", {1.0, v[0]});
    } else if(is("rotate") || is("rotatez")) {
        if(!read({A}, 1, 1))
            return false;
        appendFunction(out, "rotate", v);
    } else if(is("skew")) {
        if(!read({A}, 1, 2))
            return false;
        // The attribute has no two-angle skew, so skew(ax, ay) is written as matrix(1 tan(ay)
        // tan(ax) 1 0 0) with the angles in radians; skew(45deg) gives about matrix(1 0 1 1 0 0).
        const double ax = v[0] * kPi / 180.0, ay = v.size() > 1 ? v[1] * kPi / 180.0 : 0.0;
        appendFunction(out, "matrix", {1.0, std::tan(ay), std::tan(ax), 1.0, 0.0, 0.0});
    } else if(is("skewx")) {
        if(!read({A}, 1, 1))
            return false;
        appendFunction(out, "skewX", v);
    } else if(is("skewy")) {
        if(!read({A}, 1, 1))
            return false;
        appendFunction(out, "skewY", v);
    } else {
        // Any other name rejects the whole value, including 3D functions not listed above.
        return false;
    }

    return true;
}

} // namespace

bool cssTransformAsAttribute(std::string_view value, std::string& attribute)
{
    std::string out;
    value = trimmedAsciiSpaces(value);
    // "none" is matched after trimming and ignoring case, and becomes the identity matrix.
    if(equalsIgnoringCase(value, "none")) {
        attribute = "matrix(1 0 0 1 0 0)";
        return true;
    }

    // An empty or all-space value is not a transform.
    if(value.empty())
        return false;
    while(!value.empty()) {
        size_t length = 0;
        // A name is letters, digits and hyphens, and the '(' must follow it directly; "rotate
        // (1deg)" stops at the space and is rejected.
        while(length < value.size() && (std::isalnum(static_cast<unsigned char>(value[length])) || value[length] == '-'))
            ++length;
        if(length == 0 || length == value.size() || value[length] != '(')
            return false;
        const std::string_view name = value.substr(0, length);
        // The first ')' closes the function, since none of the accepted arguments hold
        // parentheses.
        const size_t close = value.find(')', length);
        if(close == std::string_view::npos)
            return false;
        if(!appendCssFunction(name, value.substr(length + 1, close - length - 1), out))
            return false;
        value.remove_prefix(close + 1);
        // Functions are separated by white space alone (a comma between them is not CSS).
        value = trimmedAsciiSpaces(value);
    }

    // attribute is only written on success; on failure it keeps whatever it held before.
    attribute = std::move(out);
    return true;
}

} // namespace lunasvg
