// A drawing parsed and rendered, fitted into a box or at an exact size, with lunasvg alone.
#include "render/drawing.h"

#include "render/animated_drawing.h"
#include "render/animation.h"
#include "render/fit.h"
#include "render/source.h"

#include <cstdlib>
#include <string>

namespace {

// The percentage a root's width or height attribute gives, or -1 when it gives none.
float PercentageOf(const std::string& value)
{
    const char* text = value.c_str();
    char* end = nullptr;
    const float number = std::strtof(text, &end);
    if (end == text || !(number >= 0.0f))
        return -1.0f;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        ++end;
    if (*end != '%')
        return -1.0f;
    ++end;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        ++end;
    return *end == '\0' ? number : -1.0f;
}

// The root's percentages, when its size comes from a viewBox: without one, lunasvg measures the
// drawing by what it draws, and that size stands.
RootPercentages RootPercentagesOf(const lunasvg::Document& document)
{
    const lunasvg::Element root = document.documentElement();
    if (!root.hasAttribute("viewBox"))
        return {};
    RootPercentages percentages = {PercentageOf(root.getAttribute("width")), PercentageOf(root.getAttribute("height"))};
    // A side left out is 100 %, as in a browser; a drawing that gives neither keeps its viewBox's size.
    if (percentages.width >= 0.0f && !root.hasAttribute("height"))
        percentages.height = 100.0f;
    if (percentages.height >= 0.0f && !root.hasAttribute("width"))
        percentages.width = 100.0f;
    return percentages;
}

} // namespace

DrawingSize SizeInBox(const lunasvg::Document& document, DrawingSize own, int boxWidth, int boxHeight)
{
    return PercentSizedDrawing(own, RootPercentagesOf(document), boxWidth, boxHeight);
}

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
    if (!request.exact)
        own = SizeInBox(*document, own, request.width, request.height);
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
