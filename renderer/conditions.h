// Conditional processing: what the requiredFeatures and systemLanguage attributes that decide
// which child a <switch> draws are held against.
#pragma once

#include <string_view>

namespace lunasvg {

// A comma-separated list of language tags holds when one of them is the user's language (the
// Windows user locale, English elsewhere) or that language without its region (what the user
// reads in "en-US" includes "en" and so "en-GB"), exactly or as a prefix before a '-'.
bool matchesUserLanguage(std::string_view tags);

// The SVG 1.1 and 1.2 feature strings of what this renderer draws; scripting, animation, foreign
// objects, fonts defined in SVG, filters, and the sets that include any of them are not among them.
bool isSupportedFeature(std::string_view feature);

} // namespace lunasvg
