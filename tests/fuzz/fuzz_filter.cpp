// The filter engine on arbitrary pictures and chains of steps: every result is the source's size and holds
// premultiplied pixels (no channel above alpha), and a chain that reaches no farther than a fixed distance
// gives the same pixels wherever its picture lies, as bands of a drawing need.
#include "renderer/filters/filter_engine.h"

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

using namespace lunasvg;

namespace {

// Largest side of the source picture, and the bound for each rectangle's position and size.
constexpr int kMaxSide = 48;
// A chain holds 0 to this many steps.
constexpr int kMaxSteps = 6;

// Positions fall in [-limit, limit] and sizes in [-2, 2 * limit], so empty and negative sizes
// occur. With limit 48, a width runs from -2 to 96, wider than any picture.
PixelRect TakeRect(FuzzedDataProvider& data, int limit)
{
    PixelRect r;
    r.x = data.ConsumeIntegralInRange(-limit, limit);
    r.y = data.ConsumeIntegralInRange(-limit, limit);
    r.w = data.ConsumeIntegralInRange(-2, 2 * limit);
    r.h = data.ConsumeIntegralInRange(-2, 2 * limit);
    return r;
}

float TakeLength(FuzzedDataProvider& data)
{
    // Mostly small, now and then far beyond the picture.
    return data.ConsumeBool() ? data.ConsumeFloatingPointInRange(-2.f, 12.f)
                              : data.ConsumeFloatingPointInRange(-1e6f, 1e9f);
}

// Fills every field of one step from the input, whatever its kind, so that fields a kind ignores
// are garbage too. Inputs are drawn from one below kSourceAlpha up to index + 1, which includes
// this step's own index and the next one's.
FilterStep TakeStep(FuzzedDataProvider& data, int index)
{
    FilterStep step;
    step.kind = static_cast<FilterStepKind>(data.ConsumeIntegralInRange(0, static_cast<int>(FilterStepKind::Image)));
    const int inputs = data.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < inputs; ++i)
        step.inputs.push_back(data.ConsumeIntegralInRange(kSourceAlpha - 1, index + 1));
    step.subregion = TakeRect(data, kMaxSide);
    step.linearRGB = data.ConsumeBool();
    step.stdDeviationX = TakeLength(data);
    step.stdDeviationY = TakeLength(data);
    step.edgeMode = static_cast<EdgeMode>(data.ConsumeIntegralInRange(0, 2));
    step.dx = TakeLength(data);
    step.dy = TakeLength(data);
    for (float& c : step.color)
        c = data.ConsumeFloatingPointInRange(-0.5f, 1.5f);
    step.compositeOperator = static_cast<CompositeOperator>(data.ConsumeIntegralInRange(0, 6));
    for (float& k : step.k)
        k = data.ConsumeFloatingPointInRange(-4.f, 4.f);
    // The matrix is filled only half the time; otherwise it keeps FilterStep's default.
    if (data.ConsumeBool()) {
        for (float& m : step.matrix)
            m = data.ConsumeFloatingPointInRange(-3.f, 3.f);
    }
    step.blendMode = static_cast<MixBlendMode>(data.ConsumeIntegralInRange(0, 15));
    for (auto& f : step.transfer) {
        f.type = static_cast<TransferType>(data.ConsumeIntegralInRange(0, 4));
        const int values = data.ConsumeIntegralInRange(0, 5);
        for (int v = 0; v < values; ++v)
            f.tableValues.push_back(data.ConsumeFloatingPointInRange(-1.f, 2.f));
        f.slope = data.ConsumeFloatingPointInRange(-4.f, 4.f);
        f.intercept = data.ConsumeFloatingPointInRange(-2.f, 2.f);
        f.amplitude = data.ConsumeFloatingPointInRange(-4.f, 4.f);
        f.exponent = data.ConsumeFloatingPointInRange(-4.f, 8.f);
        f.offset = data.ConsumeFloatingPointInRange(-2.f, 2.f);
    }
    step.morphologyOperator = static_cast<MorphologyOperator>(data.ConsumeIntegralInRange(0, 1));
    step.radiusX = TakeLength(data);
    step.radiusY = TakeLength(data);
    step.tile = TakeRect(data, kMaxSide);

    auto& noise = step.turbulence;
    noise.fractalNoise = data.ConsumeBool();
    // Half the time a plausible frequency in [0, 0.5]; otherwise TakeLength's range, which
    // includes negatives and huge values.
    noise.baseFrequencyX = data.ConsumeBool() ? data.ConsumeFloatingPointInRange(0.0, 0.5) : TakeLength(data);
    noise.baseFrequencyY = data.ConsumeBool() ? data.ConsumeFloatingPointInRange(0.0, 0.5) : TakeLength(data);
    noise.octaves = data.ConsumeIntegralInRange(-1, 4);
    noise.seed = data.ConsumeIntegral<int>();
    noise.stitchTiles = data.ConsumeBool();
    for (double& t : noise.tile)
        t = TakeLength(data);
    // Eighths, so that a moved step's noise is computed exactly as the unmoved one's.
    for (double& m : noise.pixelToUser)
        m = data.ConsumeIntegralInRange(-32, 32) / 8.0;

    auto& lighting = step.lighting;
    lighting.light.kind = static_cast<LightKind>(data.ConsumeIntegralInRange(0, 3));
    for (float& v : lighting.light.direction)
        v = data.ConsumeFloatingPointInRange(-1.f, 1.f);
    // Positions in eighths too, which moving by whole pixels keeps exact.
    for (float* v : {lighting.light.position, lighting.light.pointsAt})
        for (int i = 0; i < 3; ++i)
            v[i] = data.ConsumeIntegralInRange(-8000, 8000) / 8.f;
    lighting.light.spotExponent = data.ConsumeFloatingPointInRange(-10.f, 130.f);
    lighting.light.hasCone = data.ConsumeBool();
    lighting.light.coneCosine = data.ConsumeFloatingPointInRange(-1.f, 1.f);
    for (float& c : lighting.color)
        c = data.ConsumeFloatingPointInRange(-0.5f, 1.5f);
    lighting.surfaceScale = TakeLength(data);
    lighting.constant = data.ConsumeFloatingPointInRange(-2.f, 10.f);
    lighting.specularExponent = data.ConsumeFloatingPointInRange(-10.f, 130.f);

    auto& convolve = step.convolve;
    convolve.orderX = data.ConsumeIntegralInRange(-1, 6);
    convolve.orderY = data.ConsumeIntegralInRange(-1, 6);
    // Either the count the two orders call for (0 when an order is -1; 3 by 4 gives 12) or any
    // count up to 40, so kernels of the wrong length occur.
    const int cells = data.ConsumeBool() ? std::max(0, convolve.orderX * convolve.orderY)
                                         : data.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < cells; ++i)
        convolve.kernel.push_back(data.ConsumeFloatingPointInRange(-3.f, 3.f));
    convolve.divisor = data.ConsumeFloatingPointInRange(-4.f, 4.f);
    convolve.bias = data.ConsumeFloatingPointInRange(-2.f, 2.f);
    convolve.targetX = data.ConsumeIntegralInRange(-1, 6);
    convolve.targetY = data.ConsumeIntegralInRange(-1, 6);
    convolve.edgeMode = static_cast<EdgeMode>(data.ConsumeIntegralInRange(0, 2));
    convolve.preserveAlpha = data.ConsumeBool();

    step.displacementScaleX = TakeLength(data);
    step.displacementScaleY = TakeLength(data);
    step.xChannel = data.ConsumeIntegralInRange<uint8_t>(0, 3);
    step.yChannel = data.ConsumeIntegralInRange<uint8_t>(0, 3);
    step.image = data.ConsumeIntegralInRange(-1, 2);
    return step;
}

// Alpha is the top byte, then three channel bytes. For example, 0x80FF0000 fails because 0xFF
// exceeds 0x80.
bool Premultiplied(uint32_t p)
{
    const uint32_t a = p >> 24;
    return ((p >> 16) & 0xFF) <= a && ((p >> 8) & 0xFF) <= a && (p & 0xFF) <= a;
}

// The chain's pictures moved by (dx, dy) inside one of width x height.
FilterImage Placed(const FilterImage& content, int width, int height, int dx, int dy)
{
    // Every pixel outside the copied content is transparent zero. The caller sizes the picture so
    // that content plus offset fits: 10 by 8 content moved by (2, 2) goes into 14 by 12.
    FilterImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < content.height; ++y) {
        for (int x = 0; x < content.width; ++x)
            image.pixels[static_cast<size_t>(y + dy) * width + x + dx] = content.pixels[y * content.width + x];
    }
    return image;
}

// Takes the steps by value, so the caller's chain stays as drawn, and each step is shifted by
// MoveStep.
std::vector<FilterStep> Moved(std::vector<FilterStep> steps, int dx, int dy)
{
    for (auto& step : steps)
        MoveStep(step, dx, dy);
    return steps;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    FilterImage content;
    // Sides start at 1, so the content is never empty.
    content.width = data.ConsumeIntegralInRange(1, kMaxSide);
    content.height = data.ConsumeIntegralInRange(1, kMaxSide);
    std::vector<FilterStep> steps;
    // The steps are drawn before the pixels. Once the input runs out, FuzzedDataProvider returns
    // each range's minimum, so the remaining pixels become transparent black.
    const int count = data.ConsumeIntegralInRange(0, kMaxSteps);
    for (int i = 0; i < count; ++i)
        steps.push_back(TakeStep(data, i));
    content.pixels.resize(static_cast<size_t>(content.width) * content.height);
    for (auto& p : content.pixels) {
        const uint32_t a = data.ConsumeIntegral<uint8_t>();
        // Each channel is drawn no higher than alpha, so the source is premultiplied. A zero alpha
        // gives zero channels and consumes no further bytes.
        const uint32_t r = a ? data.ConsumeIntegralInRange<uint32_t>(0, a) : 0;
        const uint32_t g = a ? data.ConsumeIntegralInRange<uint32_t>(0, a) : 0;
        const uint32_t b = a ? data.ConsumeIntegralInRange<uint32_t>(0, a) : 0;
        p = a << 24 | r << 16 | g << 8 | b;
    }

    // The first run only checks size, colour space and premultiplication; it is not used for the
    // shift comparison.
    const FilterImage result = RunFilterSteps(steps, content);
    FUZZ_CHECK(result.width == content.width && result.height == content.height);
    FUZZ_CHECK(result.pixels.size() == content.pixels.size());
    FUZZ_CHECK(!result.linearRGB);
    for (uint32_t p : result.pixels)
        FUZZ_CHECK(Premultiplied(p));

    // How far the chain reaches; the content is placed with at least that much room around it, at two
    // places in two pictures, and the content's own pixels must come out the same in both.
    int64_t reachX = 0, reachY = 0;
    // Reaches add up along the chain, since each step can spread what the previous one spread.
    for (const auto& step : steps) {
        int x = 0, y = 0;
        StepReach(step, &x, &y);
        // A negative reach from any step ends the input here, so only the checks above apply.
        if (x < 0 || y < 0)
            return 0;
        reachX += x;
        reachY += y;
    }
    // Keeps the padded pictures small: at most 48 + 80 + 7 = 135 pixels across.
    if (reachX > 40 || reachY > 40)
        return 0;
    const int mx = static_cast<int>(reachX), my = static_cast<int>(reachY);
    // The content sits mx, my in from each edge, and the steps are moved by the same amount.
    const FilterImage near =
        RunFilterSteps(Moved(steps, mx, my), Placed(content, content.width + 2 * mx, content.height + 2 * my, mx, my));
    // Here the content starts at (mx + 3, my + 5). The extra 7 columns and 6 rows leave right and
    // bottom margins of mx + 4 and my + 1, both still at least the reach.
    const FilterImage far =
        RunFilterSteps(Moved(steps, mx + 3, my + 5),
                       Placed(content, content.width + 2 * mx + 7, content.height + 2 * my + 6, mx + 3, my + 5));
    // Only the content's own pixels are compared; the margins differ in size between the two
    // pictures and may differ in value.
    for (int y = 0; y < content.height; ++y) {
        for (int x = 0; x < content.width; ++x) {
            // With mx = 2, my = 1, content pixel (0, 0) is near's pixel (2, 1) and far's pixel (5,
            // 6).
            FUZZ_CHECK(near.pixels[static_cast<size_t>(y + my) * near.width + x + mx] ==
                       far.pixels[static_cast<size_t>(y + my + 5) * far.width + x + mx + 3]);
        }
    }
    return 0;
}
