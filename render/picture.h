// A drawing's picture as the renderer leaves it, and how it is asked for, without the renderer's
// own types: what the export and the clipboard take from render/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace lunasvg {
class Bitmap;
}

// The size a picture is made at: fitted into a box (the display, thumbnails), or exactly a size (an
// export or a copy at the viewer's zoom), and what it is rendered over.
struct PictureRequest {
    // The box, or the exact size.
    int width = 0;
    int height = 0;
    bool exact = false;
    // A fitted picture may be larger than the drawing's own size.
    bool allowEnlarge = false;
    // Under the drawing, as lunasvg takes it: 0xRRGGBBAA.
    uint32_t background = 0;
    // The moment of an animated drawing's document time to show, in seconds; negative for its still
    // (see AnimatedDrawing::stillTime).
    double animationTime = -1.0;
};

// A picture fitted into boxWidth x boxHeight over transparency.
inline PictureRequest FittedPicture(int boxWidth, int boxHeight, bool allowEnlarge)
{
    PictureRequest request;
    request.width = boxWidth;
    request.height = boxHeight;
    request.allowEnlarge = allowEnlarge;
    return request;
}

// A picture of exactly width x height over the background.
inline PictureRequest ExactPicture(int width, int height, uint32_t background = 0)
{
    PictureRequest request;
    request.width = width;
    request.height = height;
    request.exact = true;
    request.background = background;
    return request;
}

// The encoders' write function: called with the context and each piece of the encoded file.
using WriteBytes = void (*)(void* context, void* data, int size);

// Premultiplied B, G, R, A pixels, rows stride bytes apart; empty when there is no picture.
class Picture {
public:
    Picture();
    explicit Picture(lunasvg::Bitmap bitmap);
    Picture(Picture&& other) noexcept;
    Picture& operator=(Picture&& other) noexcept;
    ~Picture();

    bool empty() const;
    int width() const;
    int height() const;
    size_t stride() const;
    const uint8_t* data() const;

    // The picture as a PNG file with straight alpha, or as a JPEG file of the given quality (1 to
    // 100) without alpha, through write; false when there is no picture or the encoder fails. Both
    // encoders straighten the pixels in place and premultiply them again afterwards.
    bool WritePng(WriteBytes write, void* context);
    bool WriteJpeg(WriteBytes write, void* context, int quality);

private:
    std::unique_ptr<lunasvg::Bitmap> bitmap_;
};
