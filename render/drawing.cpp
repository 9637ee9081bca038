// A drawing parsed and rendered, fitted into a box or at an exact size, with lunasvg alone.
#include "render/drawing.h"

#include "render/fit.h"
#include "render/source.h"

lunasvg::Bitmap RenderDrawing(std::unique_ptr<uint8_t[]> bytes, uint32_t size, const PictureRequest& request,
                              int* pictureWidth, int* pictureHeight, const BandThreads& threads, DrawingSize* natural)
{
    std::unique_ptr<lunasvg::Document> document = ParseSource(bytes.get(), size);
    bytes.reset();
    if (!document)
        return {};

    const float width = document->width();
    const float height = document->height();
    // An export or a copy tests it too: a drawing without a usable size shows nothing, so it gives
    // nothing either (the file may have changed since it was shown).
    if (!HasUsableSize(width, height))
        return {};

    if (natural)
        *natural = {width, height};
    const FittedSize picture = request.exact ? FittedSize{request.width, request.height}
                                             : FitToBox(width, height, request.width, request.height,
                                                        request.allowEnlarge);
    *pictureWidth = picture.width;
    *pictureHeight = picture.height;
    // lunasvg would derive a missing side from the aspect ratio; an empty side means no picture, and
    // so does a larger one than any rendering the viewer makes (only an exact size can ask for one).
    if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxRenderSide ||
        picture.height > kMaxRenderSide)
        return {};
    return RenderPicture(*document, picture.width, picture.height, request.background, threads);
}
