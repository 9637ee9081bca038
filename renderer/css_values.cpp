/*
 * Checks, property by property, whether a declaration's value is in a form the layout can read.
 * isReadableCssValue trims the value and dispatches on the property name to small checkers for
 * paints, colours, opacities and lengths, or to fixed keyword lists. readCssNumber is the shared
 * number reader. It consumes the number it reads, so callers find the unit in what is left.
 * Colours are checked by handing the text to plutovg's colour parser and requiring it to take
 * every character.
 */
#include "renderer/css_values.h"

#include "renderer/ascii_space.h"

#include <plutovg.h>

#include <cstdlib>
#include <string>

namespace lunasvg {

bool readCssNumber(std::string_view& text, double* number)
{
    size_t length = 0;
    if(length < text.size() && (text[length] == '+' || text[length] == '-'))
        ++length;
    // digits counts the integer and fraction digits together, so ".5" and "5." read but "." and
    // "-" alone do not.
    size_t digits = 0;
    while(length < text.size() && text[length] >= '0' && text[length] <= '9')
        ++length, ++digits;
    if(length < text.size() && text[length] == '.') {
        ++length;
        while(length < text.size() && text[length] >= '0' && text[length] <= '9')
            ++length, ++digits;
    }

    if(digits == 0)
        return false;
    // The exponent is only taken when a digit follows the optional sign, so in "2em" the 'e' stays
    // with the unit and "2e3" reads as 2000.
    if(length < text.size() && (text[length] == 'e' || text[length] == 'E')) {
        size_t exponent = length + 1;
        if(exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if(exponent < text.size() && text[exponent] >= '0' && text[exponent] <= '9') {
            length = exponent;
            while(length < text.size() && text[length] >= '0' && text[length] <= '9') {
                ++length;
            }
        }
    }

    *number = std::strtod(std::string(text.substr(0, length)).c_str(), nullptr);
    // The number is removed from text, so the caller sees only what follows it.
    text.remove_prefix(length);
    return true;
}

namespace {

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> keywords)
{
    for(auto keyword : keywords) {
        if(value == keyword) {
            return true;
        }
    }

    return false;
}

// A colour as the layout reads one: currentColor, or what plutovg's colour parser takes whole.
bool isColor(std::string_view value)
{
    if(value.empty())
        return false;
    if(value == "currentColor")
        return true;
    plutovg_color_t color;
    // plutovg_color_parse returns how many characters it used; anything left over, such as "red
    // x", means the value is not one colour.
    return plutovg_color_parse(&color, value.data(), static_cast<int>(value.size())) == static_cast<int>(value.size());
}

bool isNumberOrPercentage(std::string_view value)
{
    double number = 0;
    // value loses its number here, leaving the unit to check.
    if(!readCssNumber(value, &number))
        return false;
    // Only a bare number or a percentage, so "0.5" and "50%" pass while "0.5px" does not.
    return value.empty() || value == "%";
}

bool isLength(std::string_view value, bool allowNegative)
{
    double number = 0;
    // A negative number fails where allowNegative is false, as for stroke-width.
    if(!readCssNumber(value, &number) || (number < 0 && !allowNegative))
        return false;
    // The empty unit is accepted, so unitless lengths such as "2" pass.
    return isOneOf(value, {"", "%", "px", "pt", "pc", "in", "cm", "mm", "em", "ex"});
}

// url(#id) with or without quotes, and what follows it.
bool skipUrl(std::string_view& value)
{
    // The url( prefix is matched with case; the id inside is not checked, only that a ')' closes
    // it.
    if(value.substr(0, 4) != "url(")
        return false;
    const auto close = value.find(')');
    if(close == std::string_view::npos)
        return false;
    value.remove_prefix(close + 1);
    value = trimmedAsciiSpaces(value);
    return true;
}

bool isPaint(std::string_view value)
{
    if(isOneOf(value, {"none", "context-fill", "context-stroke"}))
        return true;
    // After url(...) a paint may have nothing, none, or a colour as its fallback.
    if(skipUrl(value))
        return value.empty() || value == "none" || isColor(value);
    return isColor(value);
}

} // namespace

bool isReadableCssValue(std::string_view name, std::string_view value)
{
    value = trimmedAsciiSpaces(value);
    // inherit is accepted before the property is looked at, for every property.
    if(value == "inherit")
        return true;
    if(isOneOf(name, {"fill", "stroke"}))
        return isPaint(value);
    if(isOneOf(name, {"color", "stop-color", "flood-color", "lighting-color"}))
        return isColor(value);
    if(isOneOf(name, {"opacity", "fill-opacity", "stroke-opacity", "stop-opacity", "flood-opacity"}))
        return isNumberOrPercentage(value);
    if(name == "stroke-width")
        return isLength(value, false);
    if(name == "stroke-dashoffset")
        return isLength(value, true);
    if(isOneOf(name, {"fill-rule", "clip-rule"}))
        return isOneOf(value, {"nonzero", "evenodd"});
    if(name == "stroke-linecap")
        return isOneOf(value, {"butt", "round", "square"});
    if(name == "stroke-linejoin")
        return isOneOf(value, {"miter", "miter-clip", "round", "bevel", "arcs"});
    if(name == "visibility")
        return isOneOf(value, {"visible", "hidden", "collapse"});
    // Properties not listed here are accepted with any value.
    return true;
}

} // namespace lunasvg
