// A drawing parsed and rendered, fitted into a box or at an exact size, with lunasvg alone.
#include "render/drawing.h"

#include "render/animated_drawing.h"
#include "render/animation.h"
#include "render/fit.h"
#include "render/source.h"

std::unique_ptr<lunasvg::Document> ParseDrawing(std::unique_ptr<uint8_t[]> bytes, uint32_t size, DrawingSize* natural,
                                                double animationTime)
{
    std::unique_ptr<lunasvg::Document> document;
    const uint32_t skip = Utf8BomLength(bytes.get(), size);
    if (DetectAnimation(bytes.get() + skip, size - skip)) {
        // Set to its moment, then the document alone: the animations are no longer needed.
        if (const std::unique_ptr<AnimatedDrawing> animated = ParseAnimatedDrawing(bytes.get(), size)) {
            animated->SeekTo(animationTime < 0 ? animated->stillTime() : animationTime);
            document = animated->TakeDocument();
        }
    } else {
        document = ParseSource(bytes.get(), size);
    }
    bytes.reset();
    // Whatever the picture is for: a drawing without a usable size shows nothing, so it gives
    // nothing either (the file may have changed since it was shown).
    if (!document || !HasUsableSize(document->width(), document->height()))
        return nullptr;
    if (natural)
        *natural = {document->width(), document->height()};
    return document;
}

lunasvg::Bitmap RenderDrawing(std::unique_ptr<uint8_t[]> bytes, uint32_t size, const PictureRequest& request,
                              int* pictureWidth, int* pictureHeight, const BandThreads& threads, DrawingSize* natural)
{
    DrawingSize own;
    const std::unique_ptr<lunasvg::Document> document =
        ParseDrawing(std::move(bytes), size, &own, request.animationTime);
    if (!document)
        return {};
    if (natural)
        *natural = own;
    return RenderParsedDrawing(*document, own, request, pictureWidth, pictureHeight, threads);
}

lunasvg::Bitmap RenderParsedDrawing(const lunasvg::Document& document, DrawingSize own, const PictureRequest& request,
                                    int* pictureWidth, int* pictureHeight, const BandThreads& threads)
{
    const FittedSize picture = request.exact ? FittedSize{request.width, request.height}
                                             : FitToBox(own.width, own.height, request.width, request.height,
                                                        request.allowEnlarge);
    *pictureWidth = picture.width;
    *pictureHeight = picture.height;
    // lunasvg would derive a missing side from the aspect ratio; an empty side means no picture, and
    // so does a larger one than any rendering the viewer makes (only an exact size can ask for one).
    if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxRenderSide ||
        picture.height > kMaxRenderSide)
        return {};
    return RenderPicture(document, picture.width, picture.height, request.background, threads);
}
