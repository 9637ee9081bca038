// Which declarations of a style attribute or a style sheet the library can read. CSS drops a
// declaration whose value does not parse, so that what it would have overridden (a presentation
// attribute, a rule of lower specificity) still applies; the library instead takes any value and
// falls back to the property's default when it cannot read it, which painted shapes black.
#pragma once

#include <string_view>

namespace lunasvg {

// Reads a number at the start of text as CSS writes one (a sign, digits, a fraction, an exponent;
// at least one digit), in the C locale's form, and takes it off text.
bool readCssNumber(std::string_view& text, double* number);

// Whether the value of the property name (as written in CSS) is one the library reads: paints,
// colours, opacities, stroke widths and offsets, and the keywords of the fill and clip rules, line
// caps, joins and visibility are checked as the layout reads them; any other property's value is
// taken as it stands, as before. "inherit" is always read.
bool isReadableCssValue(std::string_view name, std::string_view value);

} // namespace lunasvg
