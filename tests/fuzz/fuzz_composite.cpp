// Both compositors on arbitrary pixels, sizes, strides and backgrounds: the SSE2 paths give the
// scalar paths' bytes, the straight one gives (s * a + b * (255 - a)) / 255 over the colour or the
// checker grey, the premultiplied one gives the straight one's result after lunasvg's conversion,
// and nothing outside the pixels' display bytes is read or written.
#include "render/composite.h"
#include "tests/support/composite_straight.h"

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

namespace {

constexpr uint8_t kUntouched = 0xA5;

struct Layout {
    int width, height;
    size_t srcStride, dstStride;
    uint32_t background;
    bool checkerboard, dark;
    int cell;
};

// Source rows srcStride apart; the last row ends at its last pixel, so reading past it is caught.
size_t SourceBytes(const Layout& l)
{
    return l.height == 0 ? 0 : l.srcStride * (l.height - 1) + static_cast<size_t>(l.width) * 4;
}

size_t DestinationBytes(const Layout& l)
{
    return l.height == 0 ? 0 : l.dstStride * (l.height - 1) + static_cast<size_t>(l.width) * 3;
}

using Compositor = void (*)(const uint8_t*, size_t, uint8_t*, size_t, int, int, uint32_t, bool, bool, int);

std::vector<uint8_t> Run(Compositor compositor, const std::vector<uint8_t>& src, const Layout& l)
{
    // Heap blocks of exactly the needed size, so that ASan sees any byte beyond them.
    const size_t srcBytes = SourceBytes(l), dstBytes = DestinationBytes(l);
    uint8_t* s = new uint8_t[srcBytes ? srcBytes : 1];
    std::copy(src.begin(), src.begin() + srcBytes, s);
    uint8_t* d = new uint8_t[dstBytes ? dstBytes : 1];
    std::fill(d, d + dstBytes, kUntouched);
    compositor(s, l.srcStride, d, l.dstStride, l.width, l.height, l.background, l.checkerboard, l.dark, l.cell);
    std::vector<uint8_t> out(d, d + dstBytes);
    delete[] s;
    delete[] d;
    return out;
}

// The background channel c (0 red, 1 green, 2 blue) under pixel (x, y).
unsigned Background(const Layout& l, int x, int y, int channel)
{
    if (l.checkerboard)
        return CheckerGrey(x, y, l.dark, l.cell);
    return (l.background >> (8 * channel)) & 0xFF;
}

// What lunasvg's conversion to straight RGBA makes of one premultiplied BGRA pixel.
void Straighten(const uint8_t* bgra, uint8_t* rgba)
{
    const unsigned a = bgra[3];
    for (int c = 0; c < 3; ++c) {
        const unsigned v = bgra[2 - c];
        rgba[c] = static_cast<uint8_t>(a ? v * 255 / a : v);
    }
    rgba[3] = static_cast<uint8_t>(a);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    Layout l;
    // Up to six SSE2 steps and a ragged end, two of the largest checker cells across and enough rows
    // for both checker parities of them.
    l.width = input.ConsumeIntegralInRange<int>(0, 100);
    l.height = input.ConsumeIntegralInRange<int>(0, 40);
    l.srcStride = static_cast<size_t>(l.width) * 4 + input.ConsumeIntegralInRange<int>(0, 17);
    l.dstStride = DisplayRowStride(l.width) + input.ConsumeIntegralInRange<int>(0, 1) * 5;
    l.background = input.ConsumeIntegral<uint32_t>() & 0x00FFFFFF;
    l.checkerboard = input.ConsumeBool();
    l.dark = input.ConsumeBool();
    // Cells of every side drawn, and some beyond it and below 1.
    l.cell = input.ConsumeIntegralInRange<int>(-1, kMaxCheckerCell + 3);
    // Pixels mostly transparent, opaque or premultiplied as lunasvg leaves them, sometimes anything.
    const int style = input.ConsumeIntegralInRange<int>(0, 3);
    std::vector<uint8_t> src = input.ConsumeBytes<uint8_t>(SourceBytes(l));
    src.resize(SourceBytes(l), 0);
    if (style != 3) {
        for (size_t i = 0; i + 4 <= src.size(); i += 4) {
            uint8_t* p = &src[i];
            if (style == 0 && p[3] < 96)
                p[3] = 0;
            else if (style == 0 && p[3] > 160)
                p[3] = 255;
            for (int c = 0; c < 3; ++c)
                if (style != 1 && p[c] > p[3])
                    p[c] = p[3];
        }
    }

    const std::vector<uint8_t> straight = Run(CompositeToDisplay, src, l);
    FUZZ_CHECK(straight == Run(CompositeToDisplayScalar, src, l));
    const std::vector<uint8_t> premultiplied = Run(CompositePremultipliedToDisplay, src, l);
    FUZZ_CHECK(premultiplied == Run(CompositePremultipliedToDisplayScalar, src, l));

    std::vector<uint8_t> converted(src.size());
    for (int y = 0; y < l.height; ++y)
        for (int x = 0; x < l.width; ++x) {
            const size_t at = y * l.srcStride + x * 4;
            Straighten(&src[at], &converted[at]);
        }
    FUZZ_CHECK(premultiplied == Run(CompositeToDisplay, converted, l));

    for (int y = 0; y < l.height; ++y) {
        const uint8_t* row = straight.data() + y * l.dstStride;
        for (int x = 0; x < l.width; ++x) {
            const uint8_t* s = &src[y * l.srcStride + x * 4];
            const unsigned a = s[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned expected = (s[c] * a + Background(l, x, y, c) * (255 - a)) / 255;
                FUZZ_CHECK(row[x * 3 + 2 - c] == expected);
            }
        }
        // The padding behind a row's last pixel is left alone.
        if (y + 1 < l.height)
            for (size_t i = static_cast<size_t>(l.width) * 3; i < l.dstStride; ++i)
                FUZZ_CHECK(row[i] == kUntouched && premultiplied[y * l.dstStride + i] == kUntouched);
    }
    return 0;
}
