// When the colour written after a paint server's url() stands in for it: fill="url(#p) green" is
// green where the pattern or gradient p cannot paint the shape at all, as browsers draw it.
#pragma once

namespace lunasvg {

class SVGPaintElement;
class SVGRenderState;

// Whether server cannot paint the shape that state draws: its units are those of the shape's box
// and that box has no width or no height (a straight line), a pattern's tile has no area (a width
// or height of 0 or less, a viewBox 0 wide or high), or the pattern's own tile is being drawn (a
// reference back into it). A gradient without stops is not one of these: it paints nothing.
bool paintServerGivesWay(const SVGPaintElement& server, const SVGRenderState& state);

} // namespace lunasvg
