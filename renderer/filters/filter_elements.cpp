// The filter element and its primitives, read into steps for the filter engine.
#include "renderer/filters/filter_elements.h"
#include "renderer/data_url.h"
#include "svglayoutstate.h"
#include "svgparserutils.h"
// The library's header has a const return value that our warnings would point out.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-qualifiers"
#include "svgrenderstate.h"
#pragma GCC diagnostic pop

#include <plutovg.h>

#include <cmath>
#include <set>

namespace lunasvg {

SVGFilterElement::SVGFilterElement(Document* document) : SVGElement(document, ElementID::Filter) {}

SVGFilterPrimitiveElement::SVGFilterPrimitiveElement(Document* document, ElementID id) : SVGElement(document, id) {}

// The cascaded flood and lighting colours, flood opacity and colour interpolation are copied into
// the primitive here. The steps built later read them from the primitive, with no layout state at
// hand.
void SVGFilterPrimitiveElement::layoutElement(const SVGLayoutState& state)
{
    m_flood_color = state.flood_color();
    m_lighting_color = state.lighting_color();
    m_flood_opacity = state.flood_opacity();
    m_color_interpolation_filters = state.color_interpolation_filters();
    SVGElement::layoutElement(state);
}

namespace {

// --- Reading attribute values ------------------------------------------------------------------------------

bool parseNumberValue(std::string_view input, float& value)
{
    // The whole trimmed text must be one number: "3" reads, but "3px" or "3 4" leaves text behind
    // and fails.
    stripLeadingAndTrailingSpaces(input);
    float number = 0.f;
    if (!parseNumber(input, number) || !input.empty())
        return false;
    value = number;
    return true;
}

// Numbers separated by spaces or commas; false, and nothing kept, when anything else is there.
bool parseNumberListValue(std::string_view input, std::vector<float>& values)
{
    values.clear();
    stripLeadingAndTrailingSpaces(input);
    while (!input.empty()) {
        float number = 0.f;
        // The list is emptied on failure so that a partly read list never reaches the caller.
        if (!parseNumber(input, number)) {
            values.clear();
            return false;
        }
        values.push_back(number);
        // Spaces, a comma or both may separate the numbers.
        skipOptionalSpacesOrComma(input);
    }
    return true;
}

float numberAttribute(const SVGElement* element, PropertyID id, float defaultValue)
{
    float value = defaultValue;
    // An absent attribute and an unreadable one both give defaultValue.
    if (element->hasAttribute(id) && !parseNumberValue(element->getAttribute(id), value))
        return defaultValue;
    return value;
}

// One or two numbers, the second defaulting to the first; false when the attribute is not that.
bool numberPairAttribute(const SVGElement* element, PropertyID id, float& first, float& second)
{
    std::vector<float> values;
    // An absent attribute reads as an empty list and fails, so callers keep their own defaults;
    // three or more numbers fail too.
    if (!parseNumberListValue(element->getAttribute(id), values) || values.empty() || values.size() > 2)
        return false;
    first = values[0];
    second = values.size() == 2 ? values[1] : values[0];
    return true;
}

std::string_view trimmedAttribute(const SVGElement* element, PropertyID id)
{
    std::string_view value(element->getAttribute(id));
    stripLeadingAndTrailingSpaces(value);
    return value;
}

Units unitsAttribute(const SVGElement* element, PropertyID id, Units defaultValue)
{
    auto value = trimmedAttribute(element, id);
    // The keywords match with case and after trimming; anything else gives defaultValue.
    if (value == "userSpaceOnUse")
        return Units::UserSpaceOnUse;
    if (value == "objectBoundingBox")
        return Units::ObjectBoundingBox;
    return defaultValue;
}

bool lengthAttribute(const SVGElement* element, PropertyID id, Length& length)
{
    if (!element->hasAttribute(id))
        return false;
    Length value;
    // Negative values are allowed. On failure length keeps its old value, which callers use as
    // their default.
    if (!value.parse(element->getAttribute(id), LengthNegativeMode::Allow))
        return false;
    length = value;
    return true;
}

// A length of a filter or primitive rectangle in user space: in objectBoundingBox units a fraction of the
// bounding box, otherwise a length of the user space (percentages of the viewport).
float resolveLength(const SVGElement* element, const Length& length, LengthDirection direction, Units units,
                    const Rect& bbox, bool position)
{
    if (units == Units::ObjectBoundingBox) {
        // In bounding-box units the length becomes a fraction of the box. With a box at x 20, 100
        // wide and a fraction of -0.1, a position is 20 - 10 = 10, while a size of 1.2 is 120.
        const float fraction = LengthContext(element, Units::ObjectBoundingBox).valueForLength(length, direction);
        if (direction == LengthDirection::Horizontal)
            return position ? bbox.x + fraction * bbox.w : fraction * bbox.w;
        return position ? bbox.y + fraction * bbox.h : fraction * bbox.h;
    }

    return LengthContext(element, Units::UserSpaceOnUse).valueForLength(length, direction);
}

// --- Filter elements and their references ------------------------------------------------------------------

const SVGFilterElement* filterById(const SVGElement* element, std::string_view id)
{
    // The id is looked up from the document's root, and only a filter element counts.
    auto target = element->rootElement()->getElementById(id);
    if (target && target->id() == ElementID::Filter)
        return static_cast<const SVGFilterElement*>(target);
    return nullptr;
}

// The filter element whose attribute id applies: the filter itself or the first of the filters it names
// through href that has it.
const SVGElement* filterWithAttribute(const SVGFilterElement* filter, PropertyID id)
{
    // seen stops href loops: with A naming B and B naming A, each is looked at once and the walk
    // ends.
    std::set<const SVGElement*> seen;
    const SVGElement* current = filter;
    while (current && seen.insert(current).second) {
        // PropertyID::Unknown asks for the element whose children are the primitives: the first in
        // the chain that has any child at all.
        if (id == PropertyID::Unknown ? current->firstChild() != nullptr : current->hasAttribute(id))
            return current;
        std::string_view href(current->getAttribute(PropertyID::Href));
        stripLeadingAndTrailingSpaces(href);
        // Only a local "#id" reference continues the chain.
        if (href.empty() || href.front() != '#')
            break;
        current = filterById(filter, href.substr(1));
    }
    // For the children the filter itself is the fallback, so buildFilter always gets an element to
    // walk; for an attribute, null means no filter in the chain has it.
    return id == PropertyID::Unknown ? filter : nullptr;
}

// FeUnsupported counts as a primitive so that buildFilter can meet it and give up on the whole
// filter.
bool isPrimitive(ElementID id)
{
    switch (id) {
    case ElementID::FeBlend:
    case ElementID::FeColorMatrix:
    case ElementID::FeComponentTransfer:
    case ElementID::FeComposite:
    case ElementID::FeDropShadow:
    case ElementID::FeFlood:
    case ElementID::FeGaussianBlur:
    case ElementID::FeMerge:
    case ElementID::FeMorphology:
    case ElementID::FeOffset:
    case ElementID::FeTile:
    case ElementID::FeConvolveMatrix:
    case ElementID::FeDiffuseLighting:
    case ElementID::FeDisplacementMap:
    case ElementID::FeImage:
    case ElementID::FeSpecularLighting:
    case ElementID::FeTurbulence:
    case ElementID::FeUnsupported:
        return true;
    default:
        return false;
    }
}

// --- Building steps ------------------------------------------------------------------------------------------

struct Builder {
    // The element being filtered; lengths of a filter's region resolve against it.
    const SVGElement* element;
    // The element's fill bounding box, used for every objectBoundingBox length.
    Rect bbox;
    Transform space; // user space to the device
    // steps and imageSources refer to the plan's own vectors, so steps are written straight into
    // the plan.
    std::vector<FilterStep>& steps;
    std::vector<FilterImageSource>& imageSources;
    // Each step's subregion in user space.
    std::vector<Rect> subregions;
    // What SourceGraphic and SourceAlpha are for the filter being built: the element's own, or, for a filter
    // after another in a list, the result before it and its alpha (made when first asked for).
    int graphic = kSourceGraphic;
    int alpha = kSourceAlpha;

    // Lengths along x and y grow as the transform stretches the device's rows and columns: a skewed or
    // rotated element is filtered on the device's axes.
    float scaleX() const { return std::hypot(space.matrix().a, space.matrix().c); }
    float scaleY() const { return std::hypot(space.matrix().b, space.matrix().d); }

    // An offset along x and y in user space as it moves pixels on the device: along the same axes, turned
    // round where the transform mirrors them.
    Point mapVector(float dx, float dy) const
    {
        const auto& m = space.matrix();
        // The sign follows a and d, so scale(-2, 1) moves dx = 5 to -10 on the device.
        return Point(dx * std::copysign(scaleX(), m.a), dy * std::copysign(scaleY(), m.d));
    }

    PixelRect toPixels(const Rect& rect) const
    {
        // mapRect gives the axis-aligned bounds of the transformed rectangle.
        const Rect mapped = space.mapRect(rect);
        auto clampInt = [](double v) { return static_cast<int>(std::fmax(-1e9, std::fmin(1e9, v))); };
        // Edges are rounded outward with a 1e-3 margin, so 9.9995 floors to 10 instead of 9.
        // clampInt keeps huge or infinite coordinates within int.
        const int l = clampInt(std::floor(mapped.x + 1e-3));
        const int t = clampInt(std::floor(mapped.y + 1e-3));
        const int r = clampInt(std::ceil(static_cast<double>(mapped.x) + mapped.w - 1e-3));
        const int b = clampInt(std::ceil(static_cast<double>(mapped.y) + mapped.h - 1e-3));
        // The negated tests also catch NaN sizes; an empty PixelRect stands for nothing to draw.
        if (!(mapped.w > 0.f) || !(mapped.h > 0.f) || r <= l || b <= t)
            return PixelRect{};
        return PixelRect{l, t, r - l, b - t};
    }

    // A step's index is its position, and subregions stays parallel to steps, so subregions[i]
    // belongs to steps[i].
    int add(FilterStep step, const Rect& subregion)
    {
        steps.push_back(std::move(step));
        subregions.push_back(subregion);
        return static_cast<int>(steps.size()) - 1;
    }

    // In the first filter alpha stays kSourceAlpha, the engine's own. After an earlier filter,
    // buildChain sets alpha to a negative marker; the first request then adds a colour matrix that
    // keeps only the alpha of graphic, and later requests reuse that step's index.
    int sourceAlpha(const Rect& region)
    {
        if (alpha != kSourceAlpha && alpha < 0) {
            FilterStep step;
            step.kind = FilterStepKind::ColorMatrix;
            step.inputs = {graphic};
            step.subregion = toPixels(region);
            step.linearRGB = false;
            // In the 4×5 row-major matrix, entry 18 is alpha's own coefficient, so colour comes
            // out zero and alpha is copied.
            const float matrix[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
            std::copy(matrix, matrix + 20, step.matrix);
            alpha = add(std::move(step), region);
        }
        return alpha;
    }
};

// Built means steps were added; Hidden means the element draws nothing; Unsupported makes
// buildChain draw the element without any filter.
enum class BuildResult { Built, Hidden, Unsupported };

// A primitive's input: which result it reads and the subregion that result has.
struct InputRef {
    int index;
    Rect subregion;
    bool standard;
};

InputRef resolveInput(std::string_view name, const std::vector<std::pair<std::string, int>>& named, int previous,
                      Builder& b, const Rect& region)
{
    // BackgroundImage, FillPaint and StrokePaint are read as the source graphic, and
    // BackgroundAlpha as its alpha.
    if (name == "SourceGraphic" || name == "BackgroundImage" || name == "FillPaint" || name == "StrokePaint")
        return {b.graphic, region, true};
    if (name == "SourceAlpha" || name == "BackgroundAlpha")
        return {b.sourceAlpha(region), region, true};
    if (!name.empty()) {
        // The search runs from the back, so a result name given twice refers to the latest
        // primitive before this one.
        for (auto it = named.rbegin(); it != named.rend(); ++it) {
            if (it->first == name)
                return {it->second, b.subregions[it->second], false};
        }
    }

    // No name, or one that no earlier primitive gave its result: the previous result.
    if (previous >= 0)
        return {previous, b.subregions[previous], false};
    // Only the first primitive, with no earlier result, reaches this line and reads the source
    // graphic.
    return {b.graphic, region, true};
}

bool linearOf(const SVGFilterPrimitiveElement* primitive)
{
    // Each primitive chooses its own space from color-interpolation-filters.
    return primitive->color_interpolation_filters() == ColorInterpolation::LinearRGB;
}

bool parseCompositeOperator(std::string_view value, CompositeOperator& op)
{
    // Operator names match with case; an unknown one is reported so the caller can use Over.
    static const SVGEnumerationEntry<CompositeOperator> entries[] = {{CompositeOperator::Over, "over"},
                                                                     {CompositeOperator::In, "in"},
                                                                     {CompositeOperator::Out, "out"},
                                                                     {CompositeOperator::Atop, "atop"},
                                                                     {CompositeOperator::Xor, "xor"},
                                                                     {CompositeOperator::Lighter, "lighter"},
                                                                     {CompositeOperator::Arithmetic, "arithmetic"}};
    for (const auto& entry : entries) {
        if (value == entry.second) {
            op = entry.first;
            return true;
        }
    }
    return false;
}

// With s = 1 the matrix is the identity (0.213 + 0.787 = 1, 0.715 - 0.715 = 0); with s = 0 every
// colour row holds the same weights, giving gray.
void saturateMatrix(float s, float m[20])
{
    // clang-format off
    const float values[20] = {0.213f + 0.787f * s, 0.715f - 0.715f * s, 0.072f - 0.072f * s, 0, 0,
                              0.213f - 0.213f * s, 0.715f + 0.285f * s, 0.072f - 0.072f * s, 0, 0,
                              0.213f - 0.213f * s, 0.715f - 0.715f * s, 0.072f + 0.928f * s, 0, 0,
                              0, 0, 0, 1, 0};
    // clang-format on
    std::copy(values, values + 20, m);
}

// The colour rows of grayscale() and sepia() at their full amount.
// clang-format off
constexpr float kGrayscale[9] = {0.2126f, 0.7152f, 0.0722f,
                                 0.2126f, 0.7152f, 0.0722f,
                                 0.2126f, 0.7152f, 0.0722f};
constexpr float kSepia[9] = {0.393f, 0.769f, 0.189f,
                             0.349f, 0.686f, 0.168f,
                             0.272f, 0.534f, 0.131f};
// clang-format on

// The colour matrix between full (its 3 x 3 colour rows) and the identity, inv of the way to the
// identity: full + (identity - full) * inv, alpha unchanged.
void mixWithIdentity(const float (&full)[9], float inv, float m[20])
{
    // inv = 0 gives full, and inv = 1 the identity. grayscale(25%) passes inv 0.75, so the red
    // diagonal is 0.2126 + 0.7874 × 0.75.
    std::fill(m, m + 20, 0.f);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const float f = full[row * 3 + column];
            m[row * 5 + column] = row == column ? f + (1.f - f) * inv : f - f * inv;
        }
    m[18] = 1.f;
}

void hueRotateMatrix(float degrees, float m[20])
{
    // At 0 degrees c is 1 and s is 0, so the matrix is the identity, just like saturate(1).
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    // clang-format off
    const float values[20] = {
        0.213f + c * 0.787f - s * 0.213f, 0.715f - c * 0.715f - s * 0.715f, 0.072f - c * 0.072f + s * 0.928f, 0, 0,
        0.213f - c * 0.213f + s * 0.143f, 0.715f + c * 0.285f + s * 0.140f, 0.072f - c * 0.072f - s * 0.283f, 0, 0,
        0.213f - c * 0.213f - s * 0.787f, 0.715f - c * 0.715f + s * 0.715f, 0.072f + c * 0.928f + s * 0.072f, 0, 0,
        0, 0, 0, 1, 0};
    // clang-format on
    std::copy(values, values + 20, m);
}

void colorMatrixStep(const SVGFilterPrimitiveElement* primitive, FilterStep& step)
{
    step.kind = FilterStepKind::ColorMatrix;
    std::vector<float> values;
    // An absent or unreadable values attribute leaves haveValues false, and each type falls back
    // to its default.
    const bool haveValues = primitive->hasAttribute(PropertyID::Values) &&
                            parseNumberListValue(primitive->getAttribute(PropertyID::Values), values);
    const auto type = trimmedAttribute(primitive, PropertyID::Type);
    if (type == "saturate") {
        // saturate with other than one value uses 1, the identity, and its amount is held to the
        // range 0 to 1.
        float s = haveValues && values.size() == 1 ? values[0] : 1.f;
        saturateMatrix(std::clamp(s, 0.f, 1.f), step.matrix);
    } else if (type == "hueRotate") {
        hueRotateMatrix(haveValues && values.size() == 1 ? values[0] : 0.f, step.matrix);
    } else if (type == "luminanceToAlpha") {
        // The colour rows are zero, and alpha takes the weighted sum of red, green and blue
        // (entries 15 to 17).
        const float values[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.2125f, 0.7154f, 0.0721f, 0, 0};
        std::copy(values, values + 20, step.matrix);
    } else if (haveValues && values.size() == 20) {
        // type="matrix", and any type this renderer does not know, which falls back to it.
        std::copy(values.begin(), values.end(), step.matrix);
    }
}

// An unknown or missing type leaves f.type as TransferFunction gives it.
TransferFunction transferFunction(const SVGElement* func)
{
    TransferFunction f;
    const auto type = trimmedAttribute(func, PropertyID::Type);
    if (type == "table")
        f.type = TransferType::Table;
    else if (type == "discrete")
        f.type = TransferType::Discrete;
    else if (type == "linear")
        f.type = TransferType::Linear;
    else if (type == "gamma")
        f.type = TransferType::Gamma;
    // An absent or unreadable tableValues gives an empty table.
    if (!parseNumberListValue(func->getAttribute(PropertyID::TableValues), f.tableValues))
        f.tableValues.clear();
    f.slope = numberAttribute(func, PropertyID::Slope, 1.f);
    f.intercept = numberAttribute(func, PropertyID::Intercept, 0.f);
    f.amplitude = numberAttribute(func, PropertyID::Amplitude, 1.f);
    f.exponent = numberAttribute(func, PropertyID::Exponent, 1.f);
    f.offset = numberAttribute(func, PropertyID::Offset, 0.f);
    return f;
}

void copyColor(const Color& color, float opacity, float out[4])
{
    out[0] = color.redF();
    out[1] = color.greenF();
    out[2] = color.blueF();
    // The colour's own alpha is multiplied by the opacity held to 0 to 1: an alpha of 0.5 with
    // flood-opacity 2 stays 0.5.
    out[3] = color.alphaF() * std::clamp(opacity, 0.f, 1.f);
}

// A primitive in error gives transparent black.
void transparentStep(FilterStep& step)
{
    // A flood with no inputs and all four channels zero paints transparent black over its
    // subregion.
    step.kind = FilterStepKind::Flood;
    step.inputs.clear();
    std::fill(step.color, step.color + 4, 0.f);
}

// The affine map from device pixels to the user space of the filter: the transform's inverse.
void inverseInto(const Transform& space, double out[6])
{
    const auto& m = space.matrix();
    const double det = static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c;
    // A singular or non-finite transform gives the identity, so the noise can still be evaluated.
    if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) {
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        std::copy(identity, identity + 6, out);
        return;
    }
    // The inverse of [a c e; b d f]: the linear part is the adjugate over the determinant, and the
    // translation is taken back through it.
    out[0] = m.d / det;
    out[1] = -m.b / det;
    out[2] = -m.c / det;
    out[3] = m.a / det;
    out[4] = (static_cast<double>(m.c) * m.f - static_cast<double>(m.d) * m.e) / det;
    out[5] = (static_cast<double>(m.b) * m.e - static_cast<double>(m.a) * m.f) / det;
}

void turbulenceStep(const SVGFilterPrimitiveElement* element, const Builder& b, const Rect& subregion,
                    FilterStep& step)
{
    step.kind = FilterStepKind::Turbulence;
    auto& t = step.turbulence;
    float fx = 0.f, fy = 0.f;
    // A baseFrequency that is present but not one or two numbers counts as 0, while a negative one
    // makes the primitive transparent.
    if (element->hasAttribute(PropertyID::BaseFrequency) &&
        !numberPairAttribute(element, PropertyID::BaseFrequency, fx, fy))
        fx = fy = 0.f;
    if (fx < 0.f || fy < 0.f) {
        transparentStep(step);
        return;
    }
    t.baseFrequencyX = fx;
    t.baseFrequencyY = fy;
    const float octaves = numberAttribute(element, PropertyID::NumOctaves, 1.f);
    // Fewer than one octave gives 0, and the count is capped at kMaxTurbulenceOctaves; fractions
    // are cut, so 2.7 gives 2.
    t.octaves = octaves >= 1.f ? static_cast<int>(std::min<float>(octaves, kMaxTurbulenceOctaves)) : 0;
    const float seed = numberAttribute(element, PropertyID::Seed, 0.f);
    // The seed is cut toward zero and bounded by floats that fit in an int, so the cast stays in
    // range.
    t.seed = static_cast<int>(std::clamp(std::trunc(seed), -2147483520.f, 2147483520.f));
    t.stitchTiles = trimmedAttribute(element, PropertyID::StitchTiles) == "stitch";
    t.fractalNoise = trimmedAttribute(element, PropertyID::Type) == "fractalNoise";
    // The tile is the subregion in user space; the pattern is stitched to it when stitchTiles is
    // "stitch".
    t.tile[0] = subregion.x;
    t.tile[1] = subregion.y;
    t.tile[2] = subregion.w;
    t.tile[3] = subregion.h;
    // The engine maps each device pixel back to user space through this matrix, so the noise
    // follows the element's coordinates.
    inverseInto(b.space, t.pixelToUser);
}

// A point of the filter's user space on the device; z grows with the transform's mean scale.
void devicePoint(const Builder& b, float x, float y, float z, float out[3])
{
    const Point p = b.space.mapPoint(Point(x, y));
    out[0] = p.x;
    out[1] = p.y;
    // z grows by the geometric mean of the two scales: scale(2, 8) multiplies it by 4.
    out[2] = z * std::sqrt(b.scaleX() * b.scaleY());
}

void lightingStep(const SVGFilterPrimitiveElement* element, const Builder& b, float sx, float sy, FilterStep& step)
{
    const bool specular = element->id() == ElementID::FeSpecularLighting;
    step.kind = specular ? FilterStepKind::SpecularLighting : FilterStepKind::DiffuseLighting;
    auto& l = step.lighting;
    // surfaceScale and the constant default to 1; feDiffuseLighting reads diffuseConstant and
    // feSpecularLighting reads specularConstant.
    l.surfaceScale = numberAttribute(element, PropertyID::SurfaceScale, 1.f);
    l.constant = numberAttribute(element, specular ? PropertyID::SpecularConstant : PropertyID::DiffuseConstant, 1.f);
    l.specularExponent = numberAttribute(element, PropertyID::SpecularExponent, 1.f);
    // A specular exponent outside 1 to 128, or NaN, makes the primitive transparent.
    if (specular && !(l.specularExponent >= 1.f && l.specularExponent <= 128.f)) {
        transparentStep(step);
        return;
    }
    const Color& color = element->lighting_color();
    l.color[0] = color.redF();
    l.color[1] = color.greenF();
    l.color[2] = color.blueF();
    // The first light source among the children counts; others are left alone.
    const SVGElement* source = nullptr;
    for (const auto& node : element->children()) {
        const SVGElement* child = toSVGElement(node);
        if (child && (child->id() == ElementID::FeDistantLight || child->id() == ElementID::FePointLight ||
                      child->id() == ElementID::FeSpotLight)) {
            source = child;
            break;
        }
    }
    // Without a light source the primitive is transparent.
    if (source == nullptr) {
        transparentStep(step);
        return;
    }
    auto& light = l.light;
    constexpr float kRadians = 3.14159265358979323846f / 180.f;
    auto number = [&](PropertyID id, float fallback) { return numberAttribute(source, id, fallback); };
    if (source->id() == ElementID::FeDistantLight) {
        light.kind = LightKind::Distant;
        // Azimuth and elevation are degrees; both at 0 give the direction (1, 0, 0), and an
        // elevation of 90 gives (0, 0, 1).
        const float azimuth = number(PropertyID::Azimuth, 0.f) * kRadians;
        const float elevation = number(PropertyID::Elevation, 0.f) * kRadians;
        light.direction[0] = std::cos(azimuth) * std::cos(elevation);
        light.direction[1] = std::sin(azimuth) * std::cos(elevation);
        light.direction[2] = std::sin(elevation);
        return;
    }
    // Positions are lengths of the primitives' units: fractions of the bounding box in objectBoundingBox.
    const Rect& box = b.bbox;
    // sx and sy differ from 1 only when primitiveUnits is objectBoundingBox.
    const bool fractions = sx != 1.f || sy != 1.f;
    auto place = [&](PropertyID px, PropertyID py, PropertyID pz, float out[3]) {
        float x = number(px, 0.f), y = number(py, 0.f), z = number(pz, 0.f);
        if (fractions) {
            x = box.x + x * box.w;
            y = box.y + y * box.h;
            // z is scaled by the box's diagonal over √2: a 100 × 100 box multiplies it by 100.
            z = z * std::sqrt((box.w * box.w + box.h * box.h) / 2.f);
        }
        devicePoint(b, x, y, z, out);
    };
    place(PropertyID::X, PropertyID::Y, PropertyID::Z, light.position);
    if (source->id() == ElementID::FePointLight) {
        light.kind = LightKind::Point;
        return;
    }
    light.kind = LightKind::Spot;
    place(PropertyID::PointsAtX, PropertyID::PointsAtY, PropertyID::PointsAtZ, light.pointsAt);
    // An exponent of zero or less is taken as the default, 1.
    light.spotExponent = number(PropertyID::SpecularExponent, 1.f);
    if (!(light.spotExponent > 0.f))
        light.spotExponent = 1.f;
    if (source->hasAttribute(PropertyID::LimitingConeAngle)) {
        const float angle = number(PropertyID::LimitingConeAngle, 90.f);
        // An infinite angle gives no cone. Otherwise the angle's magnitude is capped at 180 and
        // stored as a cosine: 60 or -60 gives 0.5.
        light.hasCone = std::isfinite(angle);
        light.coneCosine = std::cos(std::min(std::fabs(angle), 180.f) * kRadians);
    }
}

// "R", "G" and "B" give 0 to 2; anything else, "A" and an absent attribute included, gives 3.
uint8_t channelSelector(const SVGElement* element, PropertyID id)
{
    const auto value = trimmedAttribute(element, id);
    if (value == "R")
        return 0;
    if (value == "G")
        return 1;
    if (value == "B")
        return 2;
    return 3;
}

// A whole number written as one, as order, targetX and targetY must be.
bool integerAttribute(const SVGElement* element, PropertyID id, int& value)
{
    float number = 0.f;
    // The number must be whole and below 1e6 in size, so the cast fits: "3" reads, "2.5" and "3px"
    // do not.
    if (!parseNumberValue(element->getAttribute(id), number) || number != std::floor(number) ||
        !(std::fabs(number) < 1e6f))
        return false;
    value = static_cast<int>(number);
    return true;
}

void convolveStep(const SVGFilterPrimitiveElement* element, FilterStep& step)
{
    step.kind = FilterStepKind::ConvolveMatrix;
    auto& c = step.convolve;
    bool valid = true;
    // Without order, orderX and orderY keep the step's own values.
    if (element->hasAttribute(PropertyID::Order)) {
        std::vector<float> values;
        valid = parseNumberListValue(element->getAttribute(PropertyID::Order), values) && !values.empty() &&
                values.size() <= 2;
        if (valid) {
            const float x = values[0];
            const float y = values.size() == 2 ? values[1] : values[0];
            // Each order must be a whole number from 1 to kMaxConvolveOrder.
            valid = x >= 1.f && y >= 1.f && x == std::floor(x) && y == std::floor(y) && x <= kMaxConvolveOrder &&
                    y <= kMaxConvolveOrder;
            if (valid) {
                c.orderX = static_cast<int>(x);
                c.orderY = static_cast<int>(y);
            }
        }
    }
    // The kernel must have exactly orderX × orderY numbers; order "3" needs 9, and a missing
    // kernel fails.
    valid = valid && parseNumberListValue(element->getAttribute(PropertyID::KernelMatrix), c.kernel) &&
            c.kernel.size() == static_cast<size_t>(c.orderX) * c.orderY;
    if (valid) {
        // The target defaults to the middle: order 3 gives 1, order 4 gives 2.
        c.targetX = c.orderX / 2;
        c.targetY = c.orderY / 2;
        if (element->hasAttribute(PropertyID::TargetX))
            valid = integerAttribute(element, PropertyID::TargetX, c.targetX) && c.targetX >= 0 &&
                    c.targetX < c.orderX;
        if (valid && element->hasAttribute(PropertyID::TargetY))
            valid = integerAttribute(element, PropertyID::TargetY, c.targetY) && c.targetY >= 0 &&
                    c.targetY < c.orderY;
    }
    if (!valid) {
        transparentStep(step);
        return;
    }
    float sum = 0.f;
    for (float k : c.kernel)
        sum += k;
    // The divisor defaults to the kernel's sum: nine 1s divide by 9, and a kernel summing to 0
    // divides by 1.
    c.divisor = sum == 0.f ? 1.f : sum;
    if (element->hasAttribute(PropertyID::Divisor)) {
        // A divisor of zero given is an error.
        const float divisor = numberAttribute(element, PropertyID::Divisor, c.divisor);
        if (divisor == 0.f) {
            transparentStep(step);
            return;
        }
        c.divisor = divisor;
    }
    c.bias = numberAttribute(element, PropertyID::Bias, 0.f);
    const auto edgeMode = trimmedAttribute(element, PropertyID::EdgeMode);
    // Edge mode defaults to duplicate here, unlike feGaussianBlur's none; the keywords match with
    // case.
    c.edgeMode = edgeMode == "none" ? EdgeMode::None : edgeMode == "wrap" ? EdgeMode::Wrap : EdgeMode::Duplicate;
    // Only the exact word "true" keeps alpha.
    c.preserveAlpha = trimmedAttribute(element, PropertyID::PreserveAlpha) == "true";
}

void imageStep(const SVGElement* element, Builder& b, const Rect& subregion, FilterStep& step)
{
    std::string_view href(element->getAttribute(PropertyID::Href));
    stripLeadingAndTrailingSpaces(href);
    FilterImageSource source;
    source.subregion = subregion;
    source.preserveAspectRatio = element->getAttribute(PropertyID::PreserveAspectRatio);
    if (!href.empty() && href.front() == '#') {
        // A "#id" reference finds its element from the root; an unknown id leaves it null.
        source.element = element->rootElement()->getElementById(href.substr(1));
    } else if (href.size() > 5 && std::equal(href.begin(), href.begin() + 5, "data:", [](char a, char c) {
                   return (a | 0x20) == c || a == c;
               })) {
        source.dataUrl = href;
    }
    if (source.element == nullptr && source.dataUrl.empty()) {
        transparentStep(step);
        return;
    }
    step.kind = FilterStepKind::Image;
    // image indexes imageSources, and renderFilterImages fills plan.images at the same index.
    step.image = static_cast<int>(b.imageSources.size());
    b.imageSources.push_back(source);
}

// The steps of one filter element; region and regionUser receive its filter region.
BuildResult buildFilter(const SVGFilterElement* filter, Builder& b, Rect& regionUser)
{
    // filterUnits defaults to objectBoundingBox and primitiveUnits to userSpaceOnUse. Each comes
    // from the first filter in the href chain that sets it.
    const auto* unitsFrom = filterWithAttribute(filter, PropertyID::FilterUnits);
    const Units filterUnits = unitsFrom ? unitsAttribute(unitsFrom, PropertyID::FilterUnits, Units::ObjectBoundingBox)
                                        : Units::ObjectBoundingBox;
    const auto* primitiveUnitsFrom = filterWithAttribute(filter, PropertyID::PrimitiveUnits);
    const Units primitiveUnits =
        primitiveUnitsFrom ? unitsAttribute(primitiveUnitsFrom, PropertyID::PrimitiveUnits, Units::UserSpaceOnUse)
                           : Units::UserSpaceOnUse;
    const bool objectUnits = filterUnits == Units::ObjectBoundingBox;
    // Bounding-box units need a box with area; a horizontal line, with zero height, hides the
    // element.
    if ((objectUnits || primitiveUnits == Units::ObjectBoundingBox) && (b.bbox.w <= 0.f || b.bbox.h <= 0.f))
        return BuildResult::Hidden;

    // Each region length defaults to -10% or 120%. For a box at 0, 0, 100 × 50 in bounding-box
    // units, the region is -10, -5, 120 × 60.
    auto regionLength = [&](PropertyID id, float percent, LengthDirection direction, bool position) {
        Length length(percent, LengthUnits::Percent);
        const SVGElement* from = filterWithAttribute(filter, id);
        if (from)
            lengthAttribute(from, id, length);
        // The length is resolved against the filter that holds the attribute.
        return resolveLength(from ? from : filter, length, direction, filterUnits, b.bbox, position);
    };
    regionUser = Rect(regionLength(PropertyID::X, -10.f, LengthDirection::Horizontal, true),
                      regionLength(PropertyID::Y, -10.f, LengthDirection::Vertical, true),
                      regionLength(PropertyID::Width, 120.f, LengthDirection::Horizontal, false),
                      regionLength(PropertyID::Height, 120.f, LengthDirection::Vertical, false));
    // A region that is not finite, or has no width or height, hides the element.
    if (!(regionUser.w > 0.f) || !(regionUser.h > 0.f) || !std::isfinite(regionUser.x) ||
        !std::isfinite(regionUser.y) || !std::isfinite(regionUser.w) || !std::isfinite(regionUser.h))
        return BuildResult::Hidden;
    const PixelRect regionPx = b.toPixels(regionUser);
    if (IsEmptyRect(regionPx))
        return BuildResult::Hidden;

    // The primitives are the children of the first filter in the chain that has any.
    const SVGElement* content = filterWithAttribute(filter, PropertyID::Unknown);
    std::vector<std::pair<std::string, int>> named;
    int previous = -1;
    // In bounding-box units, numbers such as stdDeviation, dx and radius are fractions of the box:
    // 0.05 on a 200-wide box is 10 user units.
    const float sx = primitiveUnits == Units::ObjectBoundingBox ? b.bbox.w : 1.f;
    const float sy = primitiveUnits == Units::ObjectBoundingBox ? b.bbox.h : 1.f;
    for (const auto& child : content->children()) {
        const SVGElement* element = toSVGElement(child);
        if (element == nullptr || !isPrimitive(element->id()))
            continue;
        // A single unknown primitive drops the whole filter.
        if (element->id() == ElementID::FeUnsupported)
            return BuildResult::Unsupported;
        const auto* primitive = static_cast<const SVGFilterPrimitiveElement*>(element);
        FilterStep step;
        step.linearRGB = linearOf(primitive);

        auto input = [&](PropertyID id) {
            return resolveInput(trimmedAttribute(primitive, id), named, previous, b, regionUser);
        };

        std::vector<InputRef> inputs;
        // feFlood, feTurbulence and feImage read nothing; the two-input primitives read in then
        // in2; feMerge reads one input per feMergeNode child; all others read in.
        switch (element->id()) {
        case ElementID::FeFlood:
        case ElementID::FeTurbulence:
        case ElementID::FeImage:
            break;
        case ElementID::FeComposite:
        case ElementID::FeBlend:
        case ElementID::FeDisplacementMap:
            inputs.push_back(input(PropertyID::In));
            inputs.push_back(input(PropertyID::In2));
            break;
        case ElementID::FeMerge:
            for (const auto& node : element->children()) {
                const SVGElement* mergeNode = toSVGElement(node);
                if (mergeNode && mergeNode->id() == ElementID::FeMergeNode)
                    inputs.push_back(
                        resolveInput(trimmedAttribute(mergeNode, PropertyID::In), named, previous, b, regionUser));
            }
            break;
        default:
            inputs.push_back(input(PropertyID::In));
            break;
        }

        // The default subregion: the union of the inputs', or the filter region for a primitive without
        // inputs, one that reads a standard input, and feTile.
        Rect subregion = Rect::Invalid;
        // The source's own subregion is regionUser, so reading a standard input gives the whole
        // region. Inputs with no valid subregion also fall back to it.
        bool wholeRegion = inputs.empty() || element->id() == ElementID::FeTile;
        for (const auto& ref : inputs) {
            wholeRegion = wholeRegion || ref.standard;
            subregion = subregion.united(ref.subregion);
        }
        if (wholeRegion || !subregion.isValid())
            subregion = regionUser;
        Length length;
        if (primitiveUnits == Units::ObjectBoundingBox) {
            // Fractions of the filter region, whatever the inputs' subregions: 0, 0, 100 % and 100 % when left
            // out.
            float fx = 0.f, fy = 0.f, fw = 1.f, fh = 1.f;
            const LengthContext fractions(element, Units::ObjectBoundingBox);
            if (lengthAttribute(element, PropertyID::X, length))
                fx = fractions.valueForLength(length, LengthDirection::Horizontal);
            if (lengthAttribute(element, PropertyID::Y, length))
                fy = fractions.valueForLength(length, LengthDirection::Vertical);
            if (lengthAttribute(element, PropertyID::Width, length))
                fw = fractions.valueForLength(length, LengthDirection::Horizontal);
            if (lengthAttribute(element, PropertyID::Height, length))
                fh = fractions.valueForLength(length, LengthDirection::Vertical);
            // A primitive without inputs takes the ones it has of the bounding box instead; with none it covers
            // the filter region.
            const bool anyGiven = element->hasAttribute(PropertyID::X) || element->hasAttribute(PropertyID::Y) ||
                                  element->hasAttribute(PropertyID::Width) || element->hasAttribute(PropertyID::Height);
            // With inputs.empty() and some of x, y, width or height given, the fractions apply to
            // the bounding box; otherwise they apply to the filter region.
            const Rect& base = inputs.empty() && anyGiven ? b.bbox : regionUser;
            // With the region at -10, -5, 120 × 60 and x = 0.5, width = 0.25, the subregion starts
            // at 50 and is 30 wide.
            subregion = Rect(base.x + fx * base.w, base.y + fy * base.h, fw * base.w, fh * base.h);
        } else {
            const LengthContext lengths(element, Units::UserSpaceOnUse);
            // In user space, each given attribute replaces one field of the default rectangle and
            // the others stay.
            if (lengthAttribute(element, PropertyID::X, length))
                subregion.x = lengths.valueForLength(length, LengthDirection::Horizontal);
            if (lengthAttribute(element, PropertyID::Y, length))
                subregion.y = lengths.valueForLength(length, LengthDirection::Vertical);
            if (lengthAttribute(element, PropertyID::Width, length))
                subregion.w = lengths.valueForLength(length, LengthDirection::Horizontal);
            if (lengthAttribute(element, PropertyID::Height, length))
                subregion.h = lengths.valueForLength(length, LengthDirection::Vertical);
        }
        // Cut to the region on the device, where both are bounding boxes of their transformed rectangles.
        if (!(subregion.w > 0.f && subregion.h > 0.f))
            subregion = Rect::Empty;
        // Cutting to regionPx keeps every step inside the filter region on the device.
        step.subregion = IntersectRects(b.toPixels(subregion), regionPx);
        for (const auto& ref : inputs)
            step.inputs.push_back(ref.index);

        switch (element->id()) {
        case ElementID::FeGaussianBlur: {
            step.kind = FilterStepKind::Blur;
            float x = 0.f, y = 0.f;
            // A stdDeviation that is absent, unreadable or negative leaves the step's own
            // deviations. Otherwise it is scaled into user space and then onto the device's axes.
            if (numberPairAttribute(element, PropertyID::StdDeviation, x, y) && x >= 0.f && y >= 0.f) {
                step.stdDeviationX = x * sx * b.scaleX();
                step.stdDeviationY = y * sy * b.scaleY();
            }
            const auto edgeMode = trimmedAttribute(element, PropertyID::EdgeMode);
            // For blur the edge mode defaults to none.
            step.edgeMode = edgeMode == "duplicate" ? EdgeMode::Duplicate
                            : edgeMode == "wrap"    ? EdgeMode::Wrap
                                                    : EdgeMode::None;
            break;
        }
        case ElementID::FeOffset: {
            step.kind = FilterStepKind::Offset;
            // The offsets are scaled into user space, then mapped onto the device's axes with any
            // mirroring.
            const Point d = b.mapVector(numberAttribute(element, PropertyID::Dx, 0.f) * sx,
                                        numberAttribute(element, PropertyID::Dy, 0.f) * sy);
            step.dx = d.x;
            step.dy = d.y;
            break;
        }
        case ElementID::FeDropShadow: {
            step.kind = FilterStepKind::DropShadow;
            // feDropShadow defaults to an offset of 2 and a deviation of 2; a stdDeviation that is
            // present but unreadable or negative gives 0.
            const Point d = b.mapVector(numberAttribute(element, PropertyID::Dx, 2.f) * sx,
                                        numberAttribute(element, PropertyID::Dy, 2.f) * sy);
            step.dx = d.x;
            step.dy = d.y;
            float x = 2.f, y = 2.f;
            if (element->hasAttribute(PropertyID::StdDeviation) &&
                !(numberPairAttribute(element, PropertyID::StdDeviation, x, y) && x >= 0.f && y >= 0.f))
                x = y = 0.f;
            step.stdDeviationX = x * sx * b.scaleX();
            step.stdDeviationY = y * sy * b.scaleY();
            copyColor(primitive->flood_color(), primitive->flood_opacity(), step.color);
            break;
        }
        case ElementID::FeFlood:
            step.kind = FilterStepKind::Flood;
            copyColor(primitive->flood_color(), primitive->flood_opacity(), step.color);
            break;
        case ElementID::FeMerge:
            step.kind = FilterStepKind::Merge;
            break;
        case ElementID::FeComposite:
            step.kind = FilterStepKind::Composite;
            // An unknown or missing operator gives Over; k1 to k4 default to 0.
            if (!parseCompositeOperator(trimmedAttribute(element, PropertyID::Operator), step.compositeOperator))
                step.compositeOperator = CompositeOperator::Over;
            step.k[0] = numberAttribute(element, PropertyID::K1, 0.f);
            step.k[1] = numberAttribute(element, PropertyID::K2, 0.f);
            step.k[2] = numberAttribute(element, PropertyID::K3, 0.f);
            step.k[3] = numberAttribute(element, PropertyID::K4, 0.f);
            break;
        case ElementID::FeColorMatrix:
            colorMatrixStep(primitive, step);
            break;
        case ElementID::FeBlend:
            step.kind = FilterStepKind::Blend;
            // An unknown mode gives Normal.
            if (!parseBlendModeName(trimmedAttribute(element, PropertyID::Mode), step.blendMode))
                step.blendMode = MixBlendMode::Normal;
            break;
        case ElementID::FeComponentTransfer:
            step.kind = FilterStepKind::ComponentTransfer;
            // A later feFunc for the same channel replaces an earlier one; channels without one
            // keep the step's defaults.
            for (const auto& node : element->children()) {
                const SVGElement* func = toSVGElement(node);
                if (func == nullptr)
                    continue;
                switch (func->id()) {
                case ElementID::FeFuncR:
                    step.transfer[0] = transferFunction(func);
                    break;
                case ElementID::FeFuncG:
                    step.transfer[1] = transferFunction(func);
                    break;
                case ElementID::FeFuncB:
                    step.transfer[2] = transferFunction(func);
                    break;
                case ElementID::FeFuncA:
                    step.transfer[3] = transferFunction(func);
                    break;
                default:
                    break;
                }
            }
            break;
        case ElementID::FeMorphology: {
            step.kind = FilterStepKind::Morphology;
            // Any operator other than "dilate", a missing one included, erodes.
            step.morphologyOperator = trimmedAttribute(element, PropertyID::Operator) == "dilate"
                                          ? MorphologyOperator::Dilate
                                          : MorphologyOperator::Erode;
            float x = 0.f, y = 0.f;
            if (numberPairAttribute(element, PropertyID::Radius, x, y) && x >= 0.f && y >= 0.f &&
                (x > 0.f || y > 0.f)) {
                step.radiusX = x * sx * b.scaleX();
                step.radiusY = y * sy * b.scaleY();
            } else {
                // A radius that is missing, zero or negative passes the input through.
                step.kind = FilterStepKind::Offset;
            }
            break;
        }
        case ElementID::FeTile:
            step.kind = FilterStepKind::Tile;
            // feTile always has one input, from the default case above. Its tile is that input's
            // subregion on the device, cut to the filter region.
            step.tile = IntersectRects(b.toPixels(inputs.front().subregion), regionPx);
            break;
        case ElementID::FeTurbulence:
            turbulenceStep(primitive, b, subregion, step);
            break;
        case ElementID::FeDiffuseLighting:
        case ElementID::FeSpecularLighting:
            lightingStep(primitive, b, sx, sy, step);
            break;
        case ElementID::FeConvolveMatrix:
            convolveStep(primitive, step);
            break;
        case ElementID::FeDisplacementMap:
            step.kind = FilterStepKind::DisplacementMap;
            {
                // scale defaults to 0 and is grown per axis like the other lengths; the channels
                // default to alpha.
                const float scale = numberAttribute(element, PropertyID::Scale, 0.f);
                step.displacementScaleX = scale * sx * b.scaleX();
                step.displacementScaleY = scale * sy * b.scaleY();
                step.xChannel = channelSelector(element, PropertyID::XChannelSelector);
                step.yChannel = channelSelector(element, PropertyID::YChannelSelector);
            }
            break;
        case ElementID::FeImage:
            imageStep(element, b, subregion, step);
            break;
        default:
            break;
        }

        // The new step becomes the default input of the next primitive; a result name records it
        // for later in and in2.
        previous = b.add(std::move(step), subregion);
        const auto result = trimmedAttribute(element, PropertyID::Result);
        if (!result.empty())
            named.emplace_back(std::string(result), previous);
    }

    // A filter without primitives hides the element.
    if (previous < 0)
        return BuildResult::Hidden;
    return BuildResult::Built;
}

// --- The filter property -------------------------------------------------------------------------------------

std::vector<std::string_view> splitArguments(std::string_view input)
{
    // The input is split at white space and commas outside parentheses: "2px 3px rgb(0, 0, 0)"
    // gives three parts. The space taken at i == size flushes the last part.
    std::vector<std::string_view> parts;
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i <= input.size(); ++i) {
        const char ch = i < input.size() ? input[i] : ' ';
        if (ch == '(')
            ++depth;
        else if (ch == ')')
            --depth;
        if (depth == 0 && (IS_WS(ch) || ch == ',')) {
            if (i > start)
                parts.push_back(input.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// A number or percentage, not negative; percentages are fractions.
bool parseAmount(std::string_view input, float& amount)
{
    stripLeadingAndTrailingSpaces(input);
    float value = 0.f;
    if (!parseNumber(input, value))
        return false;
    // A percentage becomes a fraction: 50% gives 0.5.
    if (!input.empty() && input.front() == '%') {
        value /= 100.f;
        input.remove_prefix(1);
    }
    if (!input.empty() || value < 0.f)
        return false;
    amount = value;
    return true;
}

bool parseAngle(std::string_view input, float& degrees)
{
    stripLeadingAndTrailingSpaces(input);
    float value = 0.f;
    if (!parseNumber(input, value))
        return false;
    // A unitless angle is taken as degrees.
    if (input == "deg" || input.empty())
        degrees = value;
    else if (input == "rad")
        degrees = value * 180.f / 3.14159265f;
    else if (input == "grad")
        degrees = value * 0.9f;
    else if (input == "turn")
        degrees = value * 360.f;
    else
        return false;
    return true;
}

bool parseFilterLength(std::string_view input, float& value)
{
    Length length;
    // Percentages and em and ex lengths are refused.
    if (!length.parse(input, LengthNegativeMode::Allow) || length.units() == LengthUnits::Percent ||
        length.units() == LengthUnits::Em || length.units() == LengthUnits::Ex)
        return false;
    value = length.value();
    return true;
}

bool parseFilterEntry(std::string_view name, std::string_view args, const Color& currentColor, FilterEntry& entry)
{
    stripLeadingAndTrailingSpaces(args);
    const auto parts = splitArguments(args);
    // At most one argument, defaulting to 1 when there is none. atMostOne caps the amount at 1, so
    // grayscale(150%) acts as grayscale(1).
    auto oneAmount = [&](FilterFunction function, float defaultValue, bool atMostOne) {
        entry.function = function;
        entry.amount = defaultValue;
        if (parts.size() > 1 || (parts.size() == 1 && !parseAmount(parts[0], entry.amount)))
            return false;
        if (atMostOne)
            entry.amount = std::min(entry.amount, 1.f);
        return true;
    };
    if (name == "url") {
        std::string_view id(args);
        // Matching quotes around the reference are dropped.
        if (!id.empty() && (id.front() == '"' || id.front() == '\'') && id.size() >= 2 && id.back() == id.front())
            id = id.substr(1, id.size() - 2);
        stripLeadingAndTrailingSpaces(id);
        // Only a local "#id" reference is accepted.
        if (id.empty() || id.front() != '#')
            return false;
        entry.function = FilterFunction::Url;
        entry.id.assign(id.substr(1));
        return true;
    }
    if (name == "blur") {
        entry.function = FilterFunction::Blur;
        entry.deviation = 0.f;
        // blur() with no argument blurs by 0.
        if (parts.size() > 1 || (parts.size() == 1 && !parseFilterLength(parts[0], entry.deviation)))
            return false;
        return entry.deviation >= 0.f;
    }
    if (name == "drop-shadow") {
        entry.function = FilterFunction::DropShadow;
        entry.color = currentColor;
        std::vector<float> lengths;
        bool haveColor = false;
        for (size_t i = 0; i < parts.size(); ++i) {
            float value = 0.f;
            if (parseFilterLength(parts[i], value)) {
                // The lengths come together, before or after the colour.
                float previous = 0.f;
                // The lengths must come as one run. With "1px red 2px", the piece before 2px is
                // the colour while lengths already exist, so the value is refused; "red 1px 2px"
                // reads.
                if (haveColor && !lengths.empty() && !parseFilterLength(parts[i - 1], previous))
                    return false;
                lengths.push_back(value);
                continue;
            }
            // A second colour, or any piece that is neither length nor colour after one, is
            // refused.
            if (haveColor)
                return false;
            if (parts[i] == "currentColor") {
                entry.color = currentColor;
            } else {
                plutovg_color_t color;
                if (plutovg_color_parse(&color, parts[i].data(), static_cast<int>(parts[i].size())) !=
                    static_cast<int>(parts[i].size()))
                    return false;
                entry.color = Color(plutovg_color_to_argb32(&color));
            }
            haveColor = true;
        }
        // Two lengths give the offset, and a third gives the blur deviation.
        if (lengths.size() != 2 && lengths.size() != 3)
            return false;
        entry.dx = lengths[0];
        entry.dy = lengths[1];
        entry.deviation = lengths.size() == 3 ? lengths[2] : 0.f;
        return entry.deviation >= 0.f;
    }
    if (name == "hue-rotate") {
        entry.function = FilterFunction::HueRotate;
        entry.amount = 0.f;
        // hue-rotate() with no argument turns by 0.
        return parts.size() <= 1 && (parts.empty() || parseAngle(parts[0], entry.amount));
    }
    if (name == "grayscale")
        return oneAmount(FilterFunction::Grayscale, 1.f, true);
    if (name == "sepia")
        return oneAmount(FilterFunction::Sepia, 1.f, true);
    if (name == "saturate")
        return oneAmount(FilterFunction::Saturate, 1.f, false);
    if (name == "invert")
        return oneAmount(FilterFunction::Invert, 1.f, true);
    if (name == "opacity")
        return oneAmount(FilterFunction::Opacity, 1.f, true);
    if (name == "brightness")
        return oneAmount(FilterFunction::Brightness, 1.f, false);
    if (name == "contrast")
        return oneAmount(FilterFunction::Contrast, 1.f, false);
    return false;
}

// How far a function's result reaches beyond what it filters, in user space.
Rect functionRegion(const FilterEntry& entry, const Rect& input)
{
    // A blur reaches three deviations beyond its input: a deviation of 4 grows each side by 12.
    if (entry.function == FilterFunction::Blur) {
        Rect r = input;
        r.inflate(3.f * entry.deviation);
        return r;
    }
    if (entry.function == FilterFunction::DropShadow) {
        Rect shadow = input;
        shadow.move(entry.dx, entry.dy);
        shadow.inflate(3.f * entry.deviation);
        // The shadow is moved, then grown by its blur, and the region covers both it and the
        // input.
        return input.united(shadow);
    }
    return input;
}

void functionStep(const FilterEntry& entry, FilterStep& step, const Builder& b)
{
    // The shorthand functions work on sRGB values, as their definitions in matrices and tables are given.
    step.linearRGB = false;
    const float a = entry.amount;
    const float inv = 1.f - a;
    switch (entry.function) {
    case FilterFunction::Blur:
        step.kind = FilterStepKind::Blur;
        step.stdDeviationX = entry.deviation * b.scaleX();
        step.stdDeviationY = entry.deviation * b.scaleY();
        break;
    case FilterFunction::DropShadow: {
        step.kind = FilterStepKind::DropShadow;
        step.stdDeviationX = entry.deviation * b.scaleX();
        step.stdDeviationY = entry.deviation * b.scaleY();
        const Point d = b.mapVector(entry.dx, entry.dy);
        step.dx = d.x;
        step.dy = d.y;
        copyColor(entry.color, 1.f, step.color);
        break;
    }
    case FilterFunction::Grayscale:
        step.kind = FilterStepKind::ColorMatrix;
        // grayscale(a) mixes toward the identity by 1 - a, so grayscale(0) changes nothing.
        mixWithIdentity(kGrayscale, inv, step.matrix);
        break;
    case FilterFunction::Sepia:
        step.kind = FilterStepKind::ColorMatrix;
        mixWithIdentity(kSepia, inv, step.matrix);
        break;
    case FilterFunction::Saturate:
        step.kind = FilterStepKind::ColorMatrix;
        saturateMatrix(a, step.matrix);
        break;
    case FilterFunction::HueRotate:
        step.kind = FilterStepKind::ColorMatrix;
        hueRotateMatrix(a, step.matrix);
        break;
    case FilterFunction::Invert:
        step.kind = FilterStepKind::ComponentTransfer;
        for (int c = 0; c < 3; ++c) {
            step.transfer[c].type = TransferType::Table;
            // A two-entry table runs from a to 1 - a: invert(1) maps 0 to 1 and 1 to 0, and
            // invert(0) leaves colours as they are.
            step.transfer[c].tableValues = {a, inv};
        }
        break;
    case FilterFunction::Opacity:
        step.kind = FilterStepKind::ComponentTransfer;
        step.transfer[3].type = TransferType::Table;
        // Alpha runs from 0 to a, so opacity(0.5) halves it.
        step.transfer[3].tableValues = {0.f, a};
        break;
    case FilterFunction::Brightness:
    case FilterFunction::Contrast:
        step.kind = FilterStepKind::ComponentTransfer;
        for (int c = 0; c < 3; ++c) {
            step.transfer[c].type = TransferType::Linear;
            step.transfer[c].slope = a;
            // Brightness scales each colour; contrast(2) maps x to 2x - 0.5, keeping 0.5 fixed.
            step.transfer[c].intercept = entry.function == FilterFunction::Contrast ? 0.5f - 0.5f * a : 0.f;
        }
        break;
    case FilterFunction::Url:
        break;
    }
}

// Every filter of the element's list turned into steps in filter space; regionUser receives what they may
// paint, in user space.
FilterOutcome buildChain(const SVGElement* element, Builder& b, Rect& regionUser, PixelRect& regionPx)
{
    const FilterValue* value = element->filter();
    if (value == nullptr || value->entries.empty())
        return FilterOutcome::Unfiltered;
    const auto& entries = value->entries;
    if (entries.size() == 1 && entries[0].function == FilterFunction::Url && !filterById(element, entries[0].id))
        return FilterOutcome::Hidden;

    // Shorthand functions measure their region from what has been painted, starting with the
    // stroke bounding box.
    Rect painted = element->strokeBoundingBox();
    regionUser = Rect::Invalid;
    regionPx = PixelRect{};
    for (const auto& entry : entries) {
        Rect region = Rect::Invalid;
        if (entry.function == FilterFunction::Url) {
            const SVGFilterElement* filter = filterById(element, entry.id);
            if (filter == nullptr)
                continue;
            switch (buildFilter(filter, b, region)) {
            case BuildResult::Hidden:
                return FilterOutcome::Hidden;
            case BuildResult::Unsupported:
                return FilterOutcome::Unfiltered;
            case BuildResult::Built:
                break;
            }
        } else {
            region = functionRegion(entry, painted);
            FilterStep step;
            // A shorthand reads graphic, which is the source graphic for the first entry and the
            // previous entry's last step after that.
            step.inputs = {b.graphic};
            step.subregion = b.toPixels(region);
            functionStep(entry, step, b);
            b.add(std::move(step), region);
        }
        // Each next entry's region grows from this one's.
        painted = region;
        regionUser = region;
        regionPx = UniteRects(regionPx, b.toPixels(region));
        // The next filter reads this entry's last step, and alpha goes back to the marker so that
        // sourceAlpha builds a fresh alpha from the new graphic.
        b.graphic = static_cast<int>(b.steps.size()) - 1;
        b.alpha = -1000;
    }

    // When every entry named a missing filter, nothing was built and the element draws unfiltered.
    if (b.steps.empty())
        return FilterOutcome::Unfiltered;
    return FilterOutcome::Filtered;
}

} // namespace

std::shared_ptr<const FilterValue> parseFilterValue(std::string_view input, const Color& currentColor)
{
    stripLeadingAndTrailingSpaces(input);
    // An empty value and "none" both mean no filter.
    if (input.empty() || input == "none")
        return nullptr;
    auto value = std::make_shared<FilterValue>();
    while (!input.empty()) {
        size_t nameEnd = 0;
        // A name is letters and hyphens, and must be followed, after any space skipDelimiter
        // allows, by '('.
        while (nameEnd < input.size() && (IS_ALPHA(input[nameEnd]) || input[nameEnd] == '-'))
            ++nameEnd;
        const auto name = input.substr(0, nameEnd);
        input.remove_prefix(nameEnd);
        if (name.empty() || !skipDelimiter(input, '('))
            return nullptr;
        int depth = 1;
        size_t end = 0;
        // Nested parentheses are counted so that "drop-shadow(1px 1px rgb(0,0,0))" closes at its
        // last ')'; end stops just past it.
        while (end < input.size() && depth > 0) {
            if (input[end] == '(')
                ++depth;
            else if (input[end] == ')')
                --depth;
            ++end;
        }
        // Unbalanced parentheses reject the whole value.
        if (depth != 0)
            return nullptr;
        FilterEntry entry;
        // end - 1 leaves out the closing parenthesis; any entry that fails to read drops the whole
        // value.
        if (!parseFilterEntry(name, input.substr(0, end - 1), currentColor, entry))
            return nullptr;
        value->entries.push_back(std::move(entry));
        input.remove_prefix(end);
        // Functions may be separated by spaces or nothing.
        skipOptionalSpaces(input);
    }
    return value;
}

FilterPlan planFilter(const SVGElement* element, const Transform& deviceTransform, const Rect& visible)
{
    FilterPlan plan;
    const auto& m = deviceTransform.matrix();
    // A non-finite device transform returns the plan as it was constructed.
    if (!(std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.e) &&
          std::isfinite(m.f)))
        return plan;

    // The builder starts from the fill bounding box, with no subregions yet.
    Builder b{element, element->fillBoundingBox(), deviceTransform, plan.steps, plan.imageSources, {}};
    Rect regionUser;
    PixelRect regionPx;
    plan.outcome = buildChain(element, b, regionUser, regionPx);
    // A plan that is not Filtered carries no steps.
    if (plan.outcome != FilterOutcome::Filtered) {
        plan.steps.clear();
        return plan;
    }

    // The steps' rectangles are in filter space; the surface keeps what can reach the visible pixels.
    plan.surface = regionPx;
    {
        int64_t marginX = 0, marginY = 0;
        bool bounded = true;
        for (const auto& step : plan.steps) {
            int x = 0, y = 0;
            // StepReach gives how far a step can carry pixels, and a negative value means no
            // bound. Adding the reaches grows the visible rectangle enough to hold every pixel
            // that can reach it: a blur reaching 10 followed by an offset of 5 grows it by 15.
            StepReach(step, &x, &y);
            if (x < 0 || y < 0)
                bounded = false;
            marginX += x;
            marginY += y;
        }
        if (bounded) {
            const int64_t l = static_cast<int64_t>(std::floor(visible.x)) - marginX;
            const int64_t t = static_cast<int64_t>(std::floor(visible.y)) - marginY;
            const int64_t r = static_cast<int64_t>(std::ceil(visible.x + visible.w)) + marginX;
            const int64_t bottom = static_cast<int64_t>(std::ceil(visible.y + visible.h)) + marginY;
            // Bounds of ±2^30 keep the width and height subtractions within int.
            auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(1 << 30), 1 << 30)); };
            plan.surface = IntersectRects(plan.surface,
                                          PixelRect{clamp(l), clamp(t), clamp(r) - clamp(l), clamp(bottom) - clamp(t)});
        }
    }

    // A surface cut to nothing hides the element.
    if (IsEmptyRect(plan.surface)) {
        plan.outcome = FilterOutcome::Hidden;
        plan.steps.clear();
        return plan;
    }

    // Steps move into surface coordinates, where the surface's corner is 0, 0.
    for (auto& step : plan.steps)
        MoveStep(step, -plan.surface.x, -plan.surface.y);
    return plan;
}

namespace {

// An SVG drawing of a data URL, drawn as vectors: its own size fitted into the subregion by
// preserveAspectRatio and clipped to what shows of it, as an <image> draws one. It is parsed for each
// rendering, within the bounds of drawings within drawings (and feImage's own cap on pictures).
void drawSvgImageSource(const SVGRenderState& state, const FilterImageSource& source, std::string_view content,
                        bool base64, const std::shared_ptr<Canvas>& canvas)
{
    NestedDocumentLevel level;
    // entered() fails once drawings are nested too deeply, and nothing is drawn.
    if (!level.entered())
        return;
    const auto document = SVGImageElement::loadNestedDocument(state.element()->rootElement(), decodeDataUrl(content, base64));
    if (!document)
        return;
    Rect dst = source.subregion;
    // The source rectangle is the drawing's own width and height.
    Rect src(0, 0, document->width(), document->height());
    if (dst.isEmpty() || !(src.w > 0.f && src.h > 0.f))
        return;
    SVGPreserveAspectRatio fit(PropertyID::PreserveAspectRatio);
    fit.parse(source.preserveAspectRatio);
    // transformRect fits the two rectangles to each other as preserveAspectRatio asks, changing
    // dst and src.
    fit.transformRect(dst, src);
    if (dst.isEmpty() || src.isEmpty())
        return;
    const float xScale = dst.w / src.w;
    const float yScale = dst.h / src.h;
    // placement scales src onto dst and then moves it there.
    const Transform placement(xScale, 0, 0, yScale, dst.x - src.x * xScale, dst.y - src.y * yScale);
    canvas->save();
    // The clip is given in user space and mapped by the current transform.
    canvas->clipRect(dst, FillRule::NonZero, state.currentTransform());
    SVGRenderState documentState(state.element(), &state, state.currentTransform() * placement,
                                 SVGRenderMode::Painting, canvas);
    SVGImageElement::renderNestedDocument(*document, documentState);
    canvas->restore();
}

} // namespace

bool renderFilterImages(const SVGRenderState& state, FilterPlan& plan)
{
    const PixelRect& surface = plan.surface;
    try {
        plan.images.resize(plan.imageSources.size());
        for (size_t i = 0; i < plan.imageSources.size(); ++i) {
            const FilterImageSource& source = plan.imageSources[i];
            // A source that leads back into what is being drawn fails the whole image pass.
            if (source.element && state.hasCycleReference(source.element))
                return false;
            FilterImage& image = plan.images[i];
            image.width = surface.w;
            image.height = surface.h;
            // Each source gets a transparent layer the size of the surface, at the same index as
            // its source.
            image.pixels.assign(static_cast<size_t>(surface.w) * surface.h, 0);
            auto canvas = Canvas::createForPixels(image.pixels.data(), surface.x, surface.y, surface.w, surface.h);
            if (source.element) {
                Transform transform = state.currentTransform();
                // A referenced element is drawn with its origin at the subregion's corner.
                transform.translate(source.subregion.x, source.subregion.y);
                SVGRenderState imageState(state.element(), &state, transform, SVGRenderMode::Painting, canvas);
                source.element->render(imageState);
                continue;
            }
            std::string_view svgContent;
            bool base64 = false;
            // SVG data URLs are drawn as vectors; other data URLs are loaded as pictures from
            // their base64 text.
            if (isSvgDataUrl(source.dataUrl, &svgContent, &base64)) {
                drawSvgImageSource(state, source, svgContent, base64, canvas);
                continue;
            }
            const auto comma = source.dataUrl.find(',');
            // A data URL without a comma leaves its layer transparent.
            if (comma == std::string_view::npos)
                continue;
            const auto content = source.dataUrl.substr(comma + 1);
            const Bitmap bitmap(
                plutovg_surface_load_from_image_base64(content.data(), static_cast<int>(content.size())));
            if (bitmap.isNull())
                continue;
            Rect dst = source.subregion;
            Rect src(0, 0, static_cast<float>(bitmap.width()), static_cast<float>(bitmap.height()));
            SVGPreserveAspectRatio fit(PropertyID::PreserveAspectRatio);
            fit.parse(source.preserveAspectRatio);
            fit.transformRect(dst, src);
            if (dst.isEmpty() || src.isEmpty())
                continue;
            // A picture is fitted into the subregion just as a drawing is.
            canvas->drawImage(bitmap, dst, src, state.currentTransform(), true);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

uint64_t filterPlanEffectPixels(const FilterPlan& plan)
{
    // kMax is half the range, so adding two values at most kMax cannot overflow.
    constexpr uint64_t kMax = UINT64_MAX / 2;
    uint64_t cost = 1;
    for (const auto& step : plan.steps)
        cost = std::min(kMax, cost + StepCost(step));
    const uint64_t pixels = static_cast<uint64_t>(std::max(plan.surface.w, 0)) * std::max(plan.surface.h, 0);
    // The product is only formed when cost <= kMax / pixels, so it cannot overflow; otherwise the
    // total is kMax.
    const uint64_t layers = pixels == 0 ? 0 : cost > kMax / pixels ? kMax : pixels * cost;
    // Each image source counts a fixed kImageSourceEffectPixels, with the count bounded so the
    // product fits.
    const uint64_t images = std::min<uint64_t>(plan.imageSources.size(), kMax / kImageSourceEffectPixels);
    return std::min(kMax, layers + images * kImageSourceEffectPixels);
}

Rect filterPaintBoundingBox(const SVGElement* element)
{
    NestingLevel level;
    std::vector<FilterStep> steps;
    std::vector<FilterImageSource> imageSources;
    // The identity transform keeps every region in user units.
    Builder b{element, element->fillBoundingBox(), Transform::Identity, steps, imageSources, {}};
    Rect regionUser;
    PixelRect regionPx;
    switch (buildChain(element, b, regionUser, regionPx)) {
    case FilterOutcome::Hidden:
        return Rect::Empty;
    case FilterOutcome::Filtered:
        // An invalid region is reported as empty.
        return regionUser.isValid() ? regionUser : Rect::Empty;
    default:
        // Unfiltered gives Invalid: the filter puts no bound on what the element paints.
        return Rect::Invalid;
    }
}

} // namespace lunasvg
