// The CSS transform property, from a style sheet or a style attribute. It outranks the transform
// attribute as any declaration outranks a presentation attribute, but its syntax is CSS's: commas
// between arguments, lengths in px (or another absolute unit), angles with their unit. The library
// reads transforms in the attribute's syntax, so a declaration is written over into that syntax.
#pragma once

#include <string>
#include <string_view>

namespace lunasvg {

// Writes the value of a CSS transform declaration in the transform attribute's syntax into
// attribute. False when the value does not parse as CSS reads it (unitless lengths or angles other
// than 0, arguments without commas, percentages and font-relative lengths, 3D functions other than
// those that stay in the plane), so that the declaration is dropped and the attribute applies.
// "none" is the identity.
bool cssTransformAsAttribute(std::string_view value, std::string& attribute);

} // namespace lunasvg
