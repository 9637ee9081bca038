// The SVG drawings that <image> elements carry in data: URLs, read before they are parsed.
#include "renderer/data_url.h"

#include "renderer/ascii_case.h"
#include "svgparserutils.h"

#include <cctype>
#include <cstdint>

namespace lunasvg {

// The header is the text between "data:" and the first comma, trimmed; it must begin with the SVG
// media type, so "data:image/svg+xml;charset=utf-8,<svg..." passes with base64 false, while a PNG
// data URL returns false.
bool isSvgDataUrl(std::string_view href, std::string_view* content, bool* base64)
{
    if(!startsWithIgnoringCase(href, "data:"))
        return false;
    auto comma = href.find(',');
    if(comma == std::string_view::npos)
        return false;
    auto header = href.substr(5, comma - 5);
    stripLeadingAndTrailingSpaces(header);
    if(!startsWithIgnoringCase(header, "image/svg+xml"))
        return false;
    *base64 = header.size() >= 7 && equalsIgnoringCase(header.substr(header.size() - 7), ";base64");
    *content = href.substr(comma + 1);
    // content and base64 are only set when true is returned.
    return true;
}

// Both base64 alphabets are taken: '+' or '-' for 62 and '/' or '_' for 63. Padding '=' and white
// space get -1 and are skipped by the decoder.
static int base64Value(char c)
{
    if(c >= 'A' && c <= 'Z')
        return c - 'A';
    if(c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if(c >= '0' && c <= '9')
        return c - '0' + 52;
    if(c == '+' || c == '-')
        return 62;
    if(c == '/' || c == '_')
        return 63;
    return -1;
}

std::string decodeDataUrl(std::string_view text, bool base64)
{
    std::string bytes;
    // Every four base64 characters give three bytes, so the reserve is about the size of the
    // output; percent-decoding never grows the text.
    bytes.reserve(base64 ? text.size() / 4 * 3 : text.size());
    if(base64) {
        uint32_t bits = 0;
        int count = 0;
        for(auto c : text) {
            auto value = base64Value(c);
            if(value < 0)
                continue;
            // Each character adds six bits; four of them fill 24 bits, written out as three bytes,
            // high byte first.
            bits = (bits << 6) | static_cast<uint32_t>(value);
            if(++count == 4) {
                bytes.push_back(static_cast<char>(bits >> 16));
                bytes.push_back(static_cast<char>(bits >> 8));
                bytes.push_back(static_cast<char>(bits));
                bits = 0;
                count = 0;
            }
        }

        // A leftover of three characters holds 18 bits, whose top 16 are two bytes; two characters
        // hold 12 bits, whose top 8 are one byte. A single leftover character carries no whole
        // byte and is dropped.
        if(count == 3) {
            bytes.push_back(static_cast<char>(bits >> 10));
            bytes.push_back(static_cast<char>(bits >> 2));
        } else if(count == 2) {
            bytes.push_back(static_cast<char>(bits >> 4));
        }

        return bytes;
    }

    for(size_t i = 0; i < text.size(); ++i) {
        // A '%' decodes only with two hex digits after it; "%zz", or a '%' too close to the end,
        // is copied as it stands.
        if(text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            // Setting bit 0x20 folds 'A' to 'F' into lower case, so both cases give 10 to 15.
            auto hex = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10; };
            bytes.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }

    return bytes;
}

} // namespace lunasvg
