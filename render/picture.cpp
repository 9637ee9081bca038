// A drawing's picture as the renderer leaves it, with lunasvg's and plutovg's encoders.
#include "render/picture.h"

#include <lunasvg.h>
#include <plutovg.h>

#include <new>

Picture::Picture() = default;

Picture::Picture(lunasvg::Bitmap bitmap)
{
    // Without the memory for the handle the picture is empty, as a render out of memory is.
    if (!bitmap.isNull())
        bitmap_.reset(new (std::nothrow) lunasvg::Bitmap(std::move(bitmap)));
}

Picture::Picture(Picture&& other) noexcept = default;
Picture& Picture::operator=(Picture&& other) noexcept = default;
Picture::~Picture() = default;

bool Picture::empty() const
{
    return !bitmap_;
}

int Picture::width() const
{
    return bitmap_ ? bitmap_->width() : 0;
}

int Picture::height() const
{
    return bitmap_ ? bitmap_->height() : 0;
}

size_t Picture::stride() const
{
    return bitmap_ ? static_cast<size_t>(bitmap_->stride()) : 0;
}

const uint8_t* Picture::data() const
{
    return bitmap_ ? bitmap_->data() : nullptr;
}

bool Picture::WritePng(WriteBytes write, void* context)
{
    return bitmap_ && bitmap_->writeToPng(write, context);
}

bool Picture::WriteJpeg(WriteBytes write, void* context, int quality)
{
    return bitmap_ && plutovg_surface_write_to_jpg_stream(bitmap_->surface(), write, context, quality);
}
