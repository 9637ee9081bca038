/*
 * Decides whether a pattern or gradient cannot paint the shape being drawn, so that the fallback
 * colour is used instead. Gradients depend only on their units and the shape's box; patterns also
 * check for a reference back into themselves and for an empty tile or viewBox.
 */
#include "renderer/paint_fallback.h"

#include "svgpaintelement.h"
#include "svgrenderstate.h"

namespace lunasvg {

namespace {

bool HasNoArea(float width, float height)
{
    // Negated comparisons also count a NaN width or height as no area, since NaN > 0 is false.
    return !(width > 0.f) || !(height > 0.f);
}

bool BoxHasNoArea(const SVGRenderState& state)
{
    const Rect box = state.fillBoundingBox();
    return HasNoArea(box.w, box.h);
}

bool PatternGivesWay(const SVGPatternElement& pattern, const SVGRenderState& state)
{
    // Checked first, before the pattern's attributes are collected.
    if(state.hasCycleReference(&pattern))
        return true;
    const auto attributes = pattern.collectPatternAttributes();
    const LengthContext lengthContext(&pattern, attributes.patternUnits());
    if(HasNoArea(lengthContext.valueForLength(attributes.width()), lengthContext.valueForLength(attributes.height())))
        return true;
    if(attributes.patternUnits() == Units::ObjectBoundingBox && BoxHasNoArea(state))
        return true;
    // A viewBox that did not parse is none; one that did may still be 0 wide or high.
    const Rect& viewBox = attributes.viewBox();
    return viewBox.isValid() && HasNoArea(viewBox.w, viewBox.h);
}

} // namespace

bool paintServerGivesWay(const SVGPaintElement& server, const SVGRenderState& state)
{
    Units units = Units::UserSpaceOnUse;
    switch(server.id()) {
    case ElementID::Pattern:
        return PatternGivesWay(static_cast<const SVGPatternElement&>(server), state);
    case ElementID::LinearGradient:
        units = static_cast<const SVGLinearGradientElement&>(server).collectGradientAttributes().gradientUnits();
        break;
    case ElementID::RadialGradient:
        units = static_cast<const SVGRadialGradientElement&>(server).collectGradientAttributes().gradientUnits();
        break;
    default:
        // Any other element, such as a solid colour, never gives way here.
        return false;
    }
    // A gradient in user-space units still paints a shape whose box is zero wide.
    return units == Units::ObjectBoundingBox && BoxHasNoArea(state);
}

} // namespace lunasvg
