// font-variation-settings: the axis settings a text asks of a variable font, as in
// `'wght' 700, 'wdth' 75`. The shaper applies them over what font-weight and font-style set.
#pragma once

#include "renderer/fonts/text_shaper.h"

#include <string_view>
#include <vector>

namespace lunasvg {

// Reads a value of font-variation-settings into settings: `normal` gives none; otherwise a comma
// separated list of a four-character tag in quotes and a number. A later setting of an axis
// replaces an earlier one; at most TEXT_MAX_VARIATIONS axes are kept, further ones are ignored.
// False, with settings unchanged, when the value does not parse (the declaration is then dropped).
bool parseFontVariationSettings(std::string_view input, std::vector<text_variation_t>& settings);

} // namespace lunasvg
