/*
 * Reads the CSS An+B notation ("odd", "even", "3", "-n+3", "2n + 1") into a pattern {a, b} and
 * decides whether a place matches it. A place matches when place = a·k + b for some whole k ≥ 0.
 * Spaces are allowed around the text and around the sign of b. Anything else, such as "2n1" or a
 * lone sign, is refused.
 */
#include "renderer/css_nth.h"

#include "renderer/ascii_case.h"
#include "renderer/ascii_space.h"


namespace lunasvg {

namespace {

// Digits read as a number kept within a million, so that no sum below can overflow.
bool readDigits(std::string_view& text, int& value)
{
    size_t length = 0;
    long long number = 0;
    while(length < text.size() && text[length] >= '0' && text[length] <= '9') {
        number = number * 10 + (text[length] - '0');
        // "99999999" reads as 1000000. Because number is a long long, the multiplication by 10
        // cannot overflow before the clamp.
        if(number > 1000000)
            number = 1000000;
        ++length;
    }

    if(length == 0)
        return false;
    value = static_cast<int>(number);
    text.remove_prefix(length);
    return true;
}

} // namespace

bool readNthPattern(std::string_view text, NthPattern& pattern)
{
    text = trimmedAsciiSpaces(text);
    if(equalsIgnoringCase(text, "odd")) {
        pattern = {2, 1};
        return true;
    }

    if(equalsIgnoringCase(text, "even")) {
        pattern = {2, 0};
        return true;
    }

    int sign = 1;
    if(!text.empty() && (text.front() == '+' || text.front() == '-')) {
        sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
    }

    int number = 0;
    const bool hasNumber = readDigits(text, number);
    // With no digits before 'n', a is the sign alone: "-n" gives a = -1.
    if(!text.empty() && (text.front() == 'n' || text.front() == 'N')) {
        text.remove_prefix(1);
        pattern.a = sign * (hasNumber ? number : 1);
        text = trimmedAsciiSpaces(text);
        pattern.b = 0;
        if(text.empty())
            return true;
        if(text.front() != '+' && text.front() != '-')
            return false;
        const int bSign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
        text = trimmedAsciiSpaces(text);
        int b = 0;
        if(!readDigits(text, b) || !text.empty())
            return false;
        pattern.b = bSign * b;
        return true;
    }

    // A plain number gives a = 0, so only that exact place matches.
    if(!hasNumber || !text.empty())
        return false;
    pattern = {0, sign * number};
    return true;
}

bool matchesNth(const NthPattern& pattern, int place)
{
    // The long long keeps place − b from overflowing. With -n+3 (a = -1, b = 3), place 2 gives a
    // difference of -1 and k = 1, which matches. Place 4 gives k = -1, which does not.
    const long long difference = static_cast<long long>(place) - pattern.b;
    if(pattern.a == 0)
        return difference == 0;
    // Reached only with a ≠ 0, since a = 0 returns above; the modulo and the division never divide
    // by zero.
    if(difference % pattern.a != 0)
        return false;
    return difference / pattern.a >= 0;
}

} // namespace lunasvg
