// The filter element and its primitives, and what an element's filter property asks of a rendering.
#pragma once

#include "renderer/filters/filter_engine.h"
#include "svgelement.h"

namespace lunasvg {

class SVGFilterElement final : public SVGElement {
  public:
    SVGFilterElement(Document* document);
};

// Every fe* element, feMergeNode and feFuncR/G/B/A; the element's id says which.
class SVGFilterPrimitiveElement final : public SVGElement {
  public:
    SVGFilterPrimitiveElement(Document* document, ElementID id);

    const Color& flood_color() const { return m_flood_color; }
    const Color& lighting_color() const { return m_lighting_color; }
    float flood_opacity() const { return m_flood_opacity; }
    ColorInterpolation color_interpolation_filters() const { return m_color_interpolation_filters; }

    void layoutElement(const SVGLayoutState& state) final;

  private:
    Color m_flood_color = Color::Black;
    Color m_lighting_color = Color::White;
    float m_flood_opacity = 1.f;
    ColorInterpolation m_color_interpolation_filters = ColorInterpolation::LinearRGB;
};

enum class FilterFunction : uint8_t {
    Url,
    Blur,
    DropShadow,
    Grayscale,
    Sepia,
    Saturate,
    HueRotate,
    Invert,
    Opacity,
    Brightness,
    Contrast
};

// One entry of a filter property: a filter element by id, or a shorthand function with its arguments in
// user units (amounts as fractions, angles in degrees).
struct FilterEntry {
    FilterFunction function = FilterFunction::Url;
    std::string id;
    float amount = 0.f;
    float dx = 0.f;
    float dy = 0.f;
    float deviation = 0.f;
    Color color;
};

struct FilterValue {
    std::vector<FilterEntry> entries;
};

// The filter property's value; none for "none" and for a value that does not parse, which leaves the
// element unfiltered.
std::shared_ptr<const FilterValue> parseFilterValue(std::string_view input, const Color& currentColor);

enum class FilterOutcome : uint8_t {
    // No filter, or one the renderer leaves out: the element is drawn as it is.
    Unfiltered,
    // A filter that makes nothing (no primitives, an empty region, a missing reference).
    Hidden,
    Filtered
};

// What an feImage step places: an element of the document, drawn as it would be drawn in the filtered
// element's user space moved to the subregion's corner, or a picture of a data: URL fitted into the
// subregion. Nothing outside the document is opened.
struct FilterImageSource {
    const SVGElement* element = nullptr;
    std::string_view dataUrl;
    std::string_view preserveAspectRatio;
    Rect subregion; // user space
};

// An element's filters turned into steps on pixels for one rendering.
struct FilterPlan {
    FilterOutcome outcome = FilterOutcome::Unfiltered;
    std::vector<FilterStep> steps;
    // The device pixels the element is drawn into and filtered; the steps' rectangles are relative to it.
    // Filters work on the device's pixel grid whatever the element's transform: regions are the bounding
    // boxes of their transformed rectangles, lengths are scaled and offsets transformed.
    PixelRect surface;
    // The layer's pixels, which its canvas draws into: first the element, then the filters' result.
    FilterImage pixels;
    // The pictures the plan's Image steps place, each of the surface's size, drawn from their sources.
    std::vector<FilterImageSource> imageSources;
    std::vector<FilterImage> images;
};

class SVGRenderState;

// Draws the plan's image sources for the element whose state is given (its surface already known). False
// when the filter cannot be run: an element it places draws, or is, the filtered element itself (the
// filtered element is then drawn as it is), or there is no memory for the pictures.
bool renderFilterImages(const SVGRenderState& state, FilterPlan& plan);

// What running the plan takes from the budget of effect pixels: its surface times the layer itself and each
// step by its cost, and a share of the budget for each picture it draws from its image sources (what an
// element placed by feImage costs to draw is not known before it is drawn), so a rendering places at most
// sixteen.
uint64_t filterPlanEffectPixels(const FilterPlan& plan);
constexpr uint64_t kImageSourceEffectPixels = uint64_t(1) << 22;

// The filters of element under deviceTransform (its user space to the device). Only the part of the filter
// region that can affect pixels inside visible (device pixels) is kept, unless a step reads farther than any
// fixed distance.
FilterPlan planFilter(const SVGElement* element, const Transform& deviceTransform, const Rect& visible);

// What the element's filters may paint, in its user space: Rect::Invalid when it has none that apply.
Rect filterPaintBoundingBox(const SVGElement* element);

} // namespace lunasvg
