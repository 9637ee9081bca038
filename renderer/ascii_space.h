// White space as XML and CSS have it (space, tab, line feed, carriage return, form feed), around
// values read from a drawing.
#pragma once

#include <string_view>

namespace lunasvg {

inline bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline std::string_view trimmedAsciiSpaces(std::string_view text)
{
    while(!text.empty() && isAsciiSpace(text.front()))
        text.remove_prefix(1);
    while(!text.empty() && isAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace lunasvg
