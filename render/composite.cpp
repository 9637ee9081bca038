// Compositing straight RGBA pixels into an opaque 24-bit top-down display buffer.
#include "render/composite.h"

namespace {

inline uint8_t Blend(unsigned source, unsigned alpha, unsigned background)
{
    return static_cast<uint8_t>((source * alpha + background * (255 - alpha)) / 255);
}

} // namespace

void CompositeToDisplay(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, int width,
                        int height, uint32_t backgroundColor, bool checkerboard, bool dark)
{
    const unsigned colourR = backgroundColor & 0xFF;
    const unsigned colourG = (backgroundColor >> 8) & 0xFF;
    const unsigned colourB = (backgroundColor >> 16) & 0xFF;

    for (int y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
        for (int x = 0; x < width; ++x, s += 4, d += 3) {
            const unsigned a = s[3];
            if (a == 255) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                continue;
            }
            unsigned r = colourR, g = colourG, b = colourB;
            if (checkerboard)
                r = g = b = CheckerGrey(x, y, dark);
            d[0] = Blend(s[2], a, b);
            d[1] = Blend(s[1], a, g);
            d[2] = Blend(s[0], a, r);
        }
    }
}
