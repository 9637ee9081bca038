/*
 * Parses a font-variation-settings value into tag and number pairs. Each reader consumes its match
 * from the front of a string_view taken by reference, so one view is walked left to right and
 * parsing stops at the first thing a reader rejects.
 */
#include "renderer/fonts/font_variations.h"

#include <charconv>
#include <cmath>

namespace lunasvg {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void skipSpaces(std::string_view& input)
{
    while(!input.empty() && isSpace(input.front()))
        input.remove_prefix(1);
}

// Needs exactly four printable ASCII characters between matching quotes, packed high byte first:
// 'wght' puts 'w' in the top byte.
bool readTag(std::string_view& input, uint32_t& tag)
{
    if(input.size() < 6 || (input[0] != '\'' && input[0] != '"') || input[5] != input[0])
        return false;
    tag = 0;
    for(int i = 1; i <= 4; ++i) {
        const auto c = static_cast<unsigned char>(input[i]);
        if(c < 0x20 || c > 0x7E)
            return false;
        tag = tag << 8 | c;
    }

    input.remove_prefix(6);
    return true;
}

bool readNumber(std::string_view& input, float& value)
{
    // from_chars takes a minus sign but not a plus sign.
    if(!input.empty() && input.front() == '+') {
        input.remove_prefix(1);
        // A plus followed by a minus is refused here, and a second plus at the next check, so at
        // most one sign is accepted.
        if(!input.empty() && input.front() == '-')
            return false;
    }

    if(input.empty() || input.front() == '+')
        return false;
    const auto result = std::from_chars(input.data(), input.data() + input.size(), value, std::chars_format::general);
    // Overflow sets an error code, and inf or nan parse but are refused, so only finite values are
    // stored.
    if(result.ec != std::errc() || !std::isfinite(value))
        return false;
    input.remove_prefix(static_cast<size_t>(result.ptr - input.data()));
    return true;
}

} // namespace

bool parseFontVariationSettings(std::string_view input, std::vector<text_variation_t>& settings)
{
    skipSpaces(input);
    while(!input.empty() && isSpace(input.back()))
        input.remove_suffix(1);
    // Matched exactly after trimming; an empty value is not normal and fails at the first tag.
    if(input == "normal") {
        settings.clear();
        return true;
    }

    std::vector<text_variation_t> read;
    while(true) {
        skipSpaces(input);
        text_variation_t setting;
        if(!readTag(input, setting.tag))
            return false;
        skipSpaces(input);
        if(!readNumber(input, setting.value))
            return false;
        bool replaced = false;
        for(auto& earlier : read) {
            if(earlier.tag == setting.tag) {
                earlier.value = setting.value;
                replaced = true;
            }
        }

        // A repeated tag keeps its first position; past the cap new tags are dropped, yet the rest
        // of the list must still parse.
        if(!replaced && read.size() < TEXT_MAX_VARIATIONS)
            read.push_back(setting);
        skipSpaces(input);
        if(input.empty())
            break;
        if(input.front() != ',')
            return false;
        // After a comma another setting is required, so a trailing comma fails on the empty tag.
        input.remove_prefix(1);
    }

    settings = std::move(read);
    return true;
}

} // namespace lunasvg
