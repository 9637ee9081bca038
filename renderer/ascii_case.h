// Comparing names the way SVG and CSS compare keywords, font families and language tags: ignoring
// the case of ASCII letters.
#pragma once

#include <cctype>
#include <cstddef>
#include <string_view>

namespace lunasvg {

inline bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if(a.size() != b.size())
        return false;
    for(size_t i = 0; i < a.size(); ++i) {
        if(std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }

    return true;
}

inline bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

inline bool containsIgnoringCase(std::string_view text, std::string_view part)
{
    for(size_t i = 0; i + part.size() <= text.size(); ++i) {
        if(equalsIgnoringCase(text.substr(i, part.size()), part)) {
            return true;
        }
    }

    return false;
}

} // namespace lunasvg
