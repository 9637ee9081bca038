// Comparing a thumbnail with a reference picture, both as they look on white.
#include "tools/picture_compare.h"

#include <algorithm>
#include <cstdlib>

namespace {

// One channel of a pixel laid on white: a premultiplied colour c of alpha a becomes c + 255 - a.
int OnWhite(const PictureView& picture, int x, int y, int channel)
{
    if (x >= picture.width || y >= picture.height)
        return 255;
    const uint8_t* pixel = picture.pixels + static_cast<long long>(y) * picture.stride + x * 4;
    return picture.opaque ? pixel[channel] : std::min(255, pixel[channel] + 255 - pixel[3]);
}

} // namespace

PictureDifference CompareOnWhite(const PictureView& first, const PictureView& second, int tolerance)
{
    const int width = std::max(first.width, second.width);
    const int height = std::max(first.height, second.height);
    PictureDifference result = {0, static_cast<long long>(width) * height};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                if (std::abs(OnWhite(first, x, y, channel) - OnWhite(second, x, y, channel)) > tolerance) {
                    ++result.differing;
                    break;
                }
            }
        }
    }
    return result;
}
