// A drawing parsed and rendered at its fitted size, with lunasvg alone.
#include "render/drawing.h"

#include "render/fit.h"
#include "render/source.h"

lunasvg::Bitmap RenderDrawing(std::unique_ptr<uint8_t[]> bytes, uint32_t size, int boxWidth,
                              int boxHeight, int* fittedWidth, int* fittedHeight, bool allowEnlarge,
                              const BandThreads& threads, DrawingSize* natural)
{
    std::unique_ptr<lunasvg::Document> document = ParseSource(bytes.get(), size);
    bytes.reset();
    if (!document)
        return {};

    const float width = document->width();
    const float height = document->height();
    if (!HasUsableSize(width, height))
        return {};

    if (natural)
        *natural = {width, height};
    const FittedSize fitted = FitToBox(width, height, boxWidth, boxHeight, allowEnlarge);
    *fittedWidth = fitted.width;
    *fittedHeight = fitted.height;
    // lunasvg would derive a missing side from the aspect ratio; an empty side means no picture.
    if (fitted.width <= 0 || fitted.height <= 0)
        return {};
    return RenderPicture(*document, fitted.width, fitted.height, 0, threads);
}
