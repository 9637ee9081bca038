// The SVG drawings that <image> elements carry in data: URLs, read before they are parsed.
#pragma once

#include <string>
#include <string_view>

namespace lunasvg {

// Whether href is a data: URL of an SVG drawing (media type image/svg+xml, ignoring case); if so,
// content is what follows its comma and base64 says whether that is base64.
bool isSvgDataUrl(std::string_view href, std::string_view* content, bool* base64);

// The bytes a data URL's text stands for: base64 (white space and padding skipped) or
// percent-encoded.
std::string decodeDataUrl(std::string_view text, bool base64);

} // namespace lunasvg
