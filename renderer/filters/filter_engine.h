// The pixel work of filter effects and blend modes: plain functions on premultiplied pixel buffers that know
// nothing of the document, so that they can be tested and fuzzed on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lunasvg {

// Pixels as plutovg keeps them: 32-bit words 0xAARRGGBB, colour premultiplied by alpha, rows packed.
struct FilterImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool linearRGB = false;
};

// A rectangle of whole pixels; empty when w or h is not positive.
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

PixelRect IntersectRects(const PixelRect& a, const PixelRect& b);
PixelRect UniteRects(const PixelRect& a, const PixelRect& b);
inline bool IsEmptyRect(const PixelRect& r)
{
    return r.w <= 0 || r.h <= 0;
}

enum class MixBlendMode : uint8_t {
    Normal,
    Multiply,
    Screen,
    Overlay,
    Darken,
    Lighten,
    ColorDodge,
    ColorBurn,
    HardLight,
    SoftLight,
    Difference,
    Exclusion,
    Hue,
    Saturation,
    Color,
    Luminosity
};

// Blends count source pixels onto the backdrop in place, the source's alpha scaled by opacity.
void BlendPixels(MixBlendMode mode, const uint32_t* source, uint32_t* backdrop, size_t count, float opacity);

enum class EdgeMode : uint8_t { None, Duplicate, Wrap };
enum class CompositeOperator : uint8_t { Over, In, Out, Atop, Xor, Lighter, Arithmetic };
enum class MorphologyOperator : uint8_t { Erode, Dilate };
enum class TransferType : uint8_t { Identity, Table, Discrete, Linear, Gamma };

struct TransferFunction {
    TransferType type = TransferType::Identity;
    std::vector<float> tableValues;
    float slope = 1.f;
    float intercept = 0.f;
    float amplitude = 1.f;
    float exponent = 1.f;
    float offset = 0.f;
};

enum class FilterStepKind : uint8_t {
    Blur,
    Offset,
    Flood,
    Merge,
    Composite,
    ColorMatrix,
    Blend,
    ComponentTransfer,
    DropShadow,
    Morphology,
    Tile,
    Turbulence,
    DiffuseLighting,
    SpecularLighting,
    ConvolveMatrix,
    DisplacementMap,
    Image
};

// Noise of the standard's reference algorithm, in the user space of the filter: a surface pixel (x, y)
// (its top-left corner) is the point pixelToUser maps it to.
struct TurbulenceParams {
    bool fractalNoise = false;
    double baseFrequencyX = 0.0;
    double baseFrequencyY = 0.0;
    int octaves = 1; // at most kMaxTurbulenceOctaves
    int seed = 0;
    bool stitchTiles = false;
    double tile[4] = {0.0, 0.0, 0.0, 0.0}; // the subregion in user space: x, y, width, height
    double pixelToUser[6] = {1, 0, 0, 1, 0, 0}; // a, b, c, d, e, f: (a x + c y + e, b x + d y + f)
};

// Beyond this many octaves a further one changes no channel by as much as a unit in 2^16.
constexpr int kMaxTurbulenceOctaves = 24;

enum class LightKind : uint8_t { None, Distant, Point, Spot };

// A light source with every position in surface pixels (z in pixels of the same scale).
struct LightSource {
    LightKind kind = LightKind::None;
    float direction[3] = {0.f, 0.f, 1.f}; // Distant: the unit vector towards the light
    float position[3] = {0.f, 0.f, 0.f};  // Point, Spot
    float pointsAt[3] = {0.f, 0.f, 0.f};  // Spot
    float spotExponent = 1.f;
    bool hasCone = false;
    float coneCosine = -1.f; // Spot with a limitingConeAngle: the cosine of the angle
};

// Lighting of the input's alpha as a surface of height surfaceScale * alpha; normals by the standard's Sobel
// kernels at the surface's pixels.
struct LightingParams {
    LightSource light;
    float color[3] = {1.f, 1.f, 1.f}; // straight, in the step's colour space, [0, 1]
    float surfaceScale = 1.f;
    float constant = 1.f; // diffuseConstant or specularConstant
    float specularExponent = 1.f;
};

// A kernel of orderX x orderY at most this many cells a side; a larger order puts the primitive in error.
constexpr int kMaxConvolveOrder = 64;

struct ConvolveParams {
    int orderX = 3;
    int orderY = 3;
    std::vector<float> kernel; // orderX * orderY values, row by row, as the attribute lists them
    float divisor = 1.f;
    float bias = 0.f;
    int targetX = 1;
    int targetY = 1;
    EdgeMode edgeMode = EdgeMode::Duplicate;
    bool preserveAlpha = false;
};

// Where a step takes an input from: an earlier step's result by its index, or one of these.
constexpr int kSourceGraphic = -1;
constexpr int kSourceAlpha = -2;

// One filter primitive with every length already in pixels of the filter image.
struct FilterStep {
    FilterStepKind kind = FilterStepKind::Merge;
    std::vector<int> inputs;
    // The step's result is clipped to this part of the image.
    PixelRect subregion;
    bool linearRGB = true;

    float stdDeviationX = 0.f; // Blur, DropShadow
    float stdDeviationY = 0.f;
    EdgeMode edgeMode = EdgeMode::None;
    float dx = 0.f; // Offset, DropShadow
    float dy = 0.f;
    float color[4] = {0.f, 0.f, 0.f, 1.f}; // Flood, DropShadow: straight sRGB red, green, blue, alpha in [0, 1]
    CompositeOperator compositeOperator = CompositeOperator::Over;
    float k[4] = {0.f, 0.f, 0.f, 0.f};
    float matrix[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    MixBlendMode blendMode = MixBlendMode::Normal;
    TransferFunction transfer[4]; // red, green, blue, alpha
    MorphologyOperator morphologyOperator = MorphologyOperator::Erode;
    float radiusX = 0.f;
    float radiusY = 0.f;
    PixelRect tile; // Tile: the input's subregion, repeated over the step's own
    TurbulenceParams turbulence;
    LightingParams lighting;
    ConvolveParams convolve;
    // DisplacementMap: the scale in pixels along x and y, and the channels of the map (0 red, 1 green, 2 blue,
    // 3 alpha) that move pixels along x and y.
    float displacementScaleX = 0.f;
    float displacementScaleY = 0.f;
    uint8_t xChannel = 3;
    uint8_t yChannel = 3;
    int image = -1; // Image: which of the images handed to RunFilterSteps; none draws nothing
};

// Moves what a step reads and writes by (dx, dy) surface pixels: its rectangles, and the positions of its
// noise and lights, so that the step gives the same pixels for a surface whose origin moved by (-dx, -dy).
void MoveStep(FilterStep& step, int dx, int dy);

// Work a step does per pixel of its subregion, in units of a simple step; the budget of effect pixels counts
// pixels times this.
uint64_t StepCost(const FilterStep& step);

// How far, in pixels, a result pixel of the step may depend on input pixels on each side; -1 when the step
// reads beyond any fixed distance (a tile, a blur that repeats its edges).
void StepReach(const FilterStep& step, int* reachX, int* reachY);

// Runs the steps over the source graphic (sRGB) and gives the last step's result in sRGB, of the source's
// size. Steps whose inputs name later steps take the source graphic instead.
// images are the pictures Image steps place, each of the source's size.
FilterImage RunFilterSteps(const std::vector<FilterStep>& steps, FilterImage source,
                           const std::vector<FilterImage>* images = nullptr);

// The primitives, each writing dst (of src's size, cleared) inside area only.
void ConvertColorSpace(FilterImage& image, bool linearRGB);
// spare, when given, is memory of the picture's size the blur may take once it has read src (src's own
// pixels, when nothing else reads them).
void GaussianBlur(const FilterImage& src, FilterImage& dst, float stdDeviationX, float stdDeviationY, EdgeMode edgeMode,
                  const PixelRect& edges, const PixelRect& area, std::vector<uint32_t>* spare = nullptr);
void OffsetImage(const FilterImage& src, FilterImage& dst, int dx, int dy, const PixelRect& area);
void FloodImage(FilterImage& dst, const float color[4], const PixelRect& area);
void CompositeImages(const FilterImage& in, const FilterImage& in2, FilterImage& dst, CompositeOperator op,
                     const float k[4], const PixelRect& area);
void ColorMatrixImage(const FilterImage& src, FilterImage& dst, const float matrix[20], const PixelRect& area);
void TransferImage(const FilterImage& src, FilterImage& dst, const TransferFunction functions[4],
                   const PixelRect& area);
void MorphologyImage(const FilterImage& src, FilterImage& dst, MorphologyOperator op, float radiusX, float radiusY,
                     const PixelRect& area);
void TileImage(const FilterImage& src, FilterImage& dst, const PixelRect& tile, const PixelRect& area);
// Straight noise values in the colour space the caller names, premultiplied as written.
void TurbulenceImage(FilterImage& dst, const TurbulenceParams& params, const PixelRect& area);
// The input's alpha within area is the surface; its edges are area's.
void LightingImage(const FilterImage& src, FilterImage& dst, const LightingParams& params, bool specular,
                   const PixelRect& area);
// Pixels beyond area are transparent, area's edge repeated or area wrapped round, as edgeMode says.
void ConvolveImage(const FilterImage& src, FilterImage& dst, const ConvolveParams& params, const PixelRect& area);
// Each pixel of area takes the input's pixel at its place moved by scale * (channel - 0.5) of the map's
// straight colour; places outside area are transparent.
void DisplaceImage(const FilterImage& src, const FilterImage& map, FilterImage& dst, float scaleX, float scaleY,
                   int xChannel, int yChannel, const PixelRect& area);

} // namespace lunasvg
