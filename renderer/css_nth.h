// The An+B patterns of :nth-child() and its kin: which places among an element's siblings (counted
// from 1) a selector picks.
#pragma once

#include <string_view>

namespace lunasvg {

struct NthPattern {
    int a = 0;
    int b = 0;
};

// Reads the whole argument: odd, even, an integer, or An+B with either part left out ("n", "-n+3",
// "2n", "+5"), white space around the sign allowed; case is ignored. False for anything else
// ("of" selectors included), so that the rule is dropped.
bool readNthPattern(std::string_view text, NthPattern& pattern);

// Whether place (from 1) is a*n+b for some n >= 0.
bool matchesNth(const NthPattern& pattern, int place);

} // namespace lunasvg
