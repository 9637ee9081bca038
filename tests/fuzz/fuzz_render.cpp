// Arbitrary bytes through the plugin's whole drawing path: inflating compressed bytes, parse, size checks, fit
// into a small box, lunasvg's render, then both compositors. The rendering matches the fitted size,
// the SSE2 compositors give the scalar ones' bytes, and compositing the premultiplied pixels gives
// what the straight compositor makes of lunasvg's own conversion.
#include "render/composite.h"
#include "render/drawing.h"
#include "render/fit.h"
#include "render/gzip.h"
#include "render/source.h"
#include "render/source_file.h"
#include "tests/support/composite_straight.h"

#include "fuzz_support.h"

#include <lunasvg.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct Box {
    int width, height;
    bool allowEnlarge;
};

// The box comes from the last bytes, which are mostly outside the drawing's markup; the drawing
// keeps all its bytes.
Box BoxOf(const uint8_t* data, size_t size)
{
    if (size < 3)
        return {64, 64, false};
    return {1 + data[size - 1] % 96, 1 + data[size - 2] % 96, (data[size - 3] & 1) != 0};
}

using Compositor = void (*)(const uint8_t*, size_t, uint8_t*, size_t, int, int, uint32_t, bool, bool, int);

std::vector<uint8_t> Composite(Compositor compositor, const lunasvg::Bitmap& bitmap, uint32_t background,
                               bool checkerboard, bool dark)
{
    const size_t stride = DisplayRowStride(bitmap.width());
    std::vector<uint8_t> out(stride * bitmap.height(), 0);
    compositor(bitmap.data(), static_cast<size_t>(bitmap.stride()), out.data(), stride, bitmap.width(),
               bitmap.height(), background, checkerboard, dark, kCheckerCell);
    return out;
}

struct Background {
    uint32_t colour;
    bool checkerboard, dark;
};
constexpr Background kBackgrounds[] = {
    {0x00FFFFFF, false, false},
    {0x00202020, false, true},
    {0x00336699, true, false},
    {0x00000000, true, true},
};

void CheckRendering(lunasvg::Bitmap& bitmap)
{
    std::vector<uint8_t> premultiplied[std::size(kBackgrounds)];
    for (size_t i = 0; i < std::size(kBackgrounds); ++i) {
        const Background& b = kBackgrounds[i];
        premultiplied[i] = Composite(CompositePremultipliedToDisplay, bitmap, b.colour, b.checkerboard, b.dark);
        FUZZ_CHECK(premultiplied[i] ==
                   Composite(CompositePremultipliedToDisplayScalar, bitmap, b.colour, b.checkerboard, b.dark));
    }
    bitmap.convertToRGBA();
    for (size_t i = 0; i < std::size(kBackgrounds); ++i) {
        const Background& b = kBackgrounds[i];
        const std::vector<uint8_t> straight = Composite(CompositeToDisplay, bitmap, b.colour, b.checkerboard, b.dark);
        FUZZ_CHECK(straight == Composite(CompositeToDisplayScalar, bitmap, b.colour, b.checkerboard, b.dark));
        FUZZ_CHECK(straight == premultiplied[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Box box = BoxOf(data, size);
    uint32_t length = static_cast<uint32_t>(size);
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    std::copy(data, data + size, bytes.get());
    // As the plugin reads a file: compressed bytes are inflated first, and give nothing when they
    // cannot be inflated whole.
    if (IsGzip(bytes.get(), length)) {
        uint32_t inflated = 0;
        bytes = Gunzip(bytes.get(), length, kMaxDrawingTextSize, &inflated);
        FUZZ_CHECK(bytes ? inflated > 0 && inflated <= kMaxDrawingTextSize : inflated == 0);
        if (!bytes)
            return 0;
        length = inflated;
    }
    // On the fuzzer's own thread: lunasvg's walks are bounded by its nesting levels, so a drawing
    // that still overflowed the stack would be a finding.
    int fittedWidth = -1, fittedHeight = -1;
    lunasvg::Bitmap bitmap;
    try {
        bitmap = RenderDrawing(std::move(bytes), length, FittedPicture(box.width, box.height, box.allowEnlarge),
                               &fittedWidth, &fittedHeight);
    } catch (...) {
    }
    if (!bitmap.isNull()) {
        FUZZ_CHECK(bitmap.width() == fittedWidth && bitmap.height() == fittedHeight);
        FUZZ_CHECK(fittedWidth <= box.width && fittedHeight <= box.height);
        CheckRendering(bitmap);
    }
    // A fitted size, once written, never exceeds the box.
    FUZZ_CHECK(fittedWidth <= box.width && fittedHeight <= box.height);
    return 0;
}
