// The general entities a drawing declares in its DOCTYPE, expanded. Illustrator 9 and 10 wrote
// their styles and namespaces as entities (style="&st0;", xmlns="&ns_svg;"), and the W3C's and
// others' test drawings put whole elements in them.
#pragma once

#include <string>
#include <string_view>

namespace lunasvg {

// When the text's DOCTYPE declares general entities, writes into expanded the text with each
// reference to them after the DOCTYPE replaced by the entity's value, itself expanded, and returns
// true; false when it declares none, or when the expansion would pass its bounds (references within
// values at most 8 deep, and the expanded text at most twice the text and 1 MiB more, and 32 MiB, so that a
// few lines of nested entities cannot ask for gigabytes), the text then parsed as it stands.
// The five predefined entities and character references are left to the parser.
bool expandDeclaredEntities(std::string_view text, std::string& expanded);

} // namespace lunasvg
