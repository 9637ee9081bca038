// Comparing a thumbnail with a reference picture, both as they look on white.
#pragma once

#include <cstdint>

// Pixels as 32-bit words in memory order B, G, R, A; colour premultiplied by alpha (an opaque
// picture has A 255 throughout, or any A when opaque is set).
struct PictureView {
    const uint8_t* pixels;
    int width;
    int height;
    int stride;
    bool opaque;
};

struct PictureDifference {
    long long differing;
    long long total;
};

// Counts the pixels at which the two pictures, each flattened on white, differ by more than
// tolerance in any colour channel. The pictures are laid over each other at their top left
// corners; where only one of them reaches, the other counts as white. total is the pixel count of
// the area both span.
PictureDifference CompareOnWhite(const PictureView& first, const PictureView& second, int tolerance);
