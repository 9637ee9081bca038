// From an SVG file to pixels, for the display and thumbnails, the export, the clipboard and printing.
#include "render/raster.h"

#include "render/animated_drawing.h"
#include "render/band_threads.h"
#include "render/cancel.h"
#include "render/composite.h"
#include "render/drawing.h"
#include "render/large_stack.h"
#include "render/source_file.h"

#include "renderer/linked_files.h"

#include <lunasvg.h>

#include <algorithm>
#include <new>

BITMAPINFO DisplayBitmapInfo(int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

HBITMAP CreateDisplayBitmap(int width, int height, void** bits)
{
    const BITMAPINFO info = DisplayBitmapInfo(width, height);
    *bits = nullptr;
    // RGB colours need no device context; taking the screen's on every thread that renders (the
    // viewers' workers, the bands) would grow Wine's cache of them with the threads.
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    if (bitmap && !*bits) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

namespace {

// Rows composited between two looks at the cancel flag: at the largest picture about 1/64 of the
// whole, a few milliseconds.
constexpr int kCompositeRunRows = 128;

// The one way from a drawing's text to pixels. Parsing, rendering and releasing the tree recurse as
// deep as lunasvg's bound allows: on the caller's own stack when it has room for that (the file
// manager's threads have 1 MB), else on a thread of its own. lunasvg's containers throw when memory
// runs out: that is a render that gave no picture. The tree is released when RenderDrawing returns.
// The image files the drawing links to are looked for beside path (renderer/linked_files.h).
lunasvg::Bitmap RenderText(std::unique_ptr<uint8_t[]> bytes, uint32_t size, const wchar_t* path,
                           const PictureRequest& request, int* pictureWidth, int* pictureHeight, DrawingSize* natural)
{
    lunasvg::Bitmap rendered;
    auto render = [&] {
        try {
            const lunasvg::LinkedFileScope links(path);
            rendered =
                RenderDrawing(std::move(bytes), size, request, pictureWidth, pictureHeight, BandThreadsFor(), natural);
        } catch (...) {
            rendered = lunasvg::Bitmap();
        }
    };
    if (!RunOnRenderStack(render))
        return {};
    return rendered;
}

lunasvg::Bitmap RenderFile(const wchar_t* path, const PictureRequest& request, int* pictureWidth, int* pictureHeight,
                           DrawingSize* natural)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = ReadDrawingText(path, &size);
    if (!bytes)
        return {};
    return RenderText(std::move(bytes), size, path, request, pictureWidth, pictureHeight, natural);
}

// The rendering laid on the display's background in a display bitmap; none when the bitmap could
// not be made or the render is no longer wanted.
HBITMAP DisplayBitmapOf(const lunasvg::Bitmap& rendered, const DisplayOptions& options)
{
    if (rendered.isNull())
        return nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDisplayBitmap(rendered.width(), rendered.height(), &bits);
    if (!bitmap)
        return nullptr;
    // Straightens the colours exactly as Bitmap::convertToRGBA would, in the same pass that composites
    // them, instead of a whole pass of its own over the rendering; a run of rows at a time, so that a
    // render no longer wanted stops here too.
    const size_t srcStride = static_cast<size_t>(rendered.stride());
    const size_t dstStride = DisplayRowStride(rendered.width());
    for (int top = 0; top < rendered.height(); top += kCompositeRunRows) {
        if (RenderCancelled()) {
            DeleteObject(bitmap);
            return nullptr;
        }
        const int rows = std::min(kCompositeRunRows, rendered.height() - top);
        CompositePremultipliedRowsToDisplay(rendered.data() + srcStride * top, srcStride,
                                            static_cast<uint8_t*>(bits) + dstStride * top, dstStride,
                                            rendered.width(), top, rows, options.background, options.checkerboard,
                                            options.dark, options.checkerCell);
    }
    return bitmap;
}

// The picture's bands rendered and handed to the target in turn; false when a band gave no rows
// or the target stopped.
bool RenderBandsFor(const lunasvg::Document& document, const BandedPicture& picture, COLORREF background,
                    BandTarget& target, const BandThreads& threads)
{
    const int width = picture.width, height = picture.height;
    if (width <= 0 || height <= 0 || width > kMaxRenderSide || height > kMaxRenderSide || picture.bandRows <= 0)
        return false;
    const int bandRows = std::min(picture.bandRows, height);
    // The 24-bit rows of one band and the row after it, reused by every band.
    const size_t stride = DisplayRowStride(width);
    std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[stride * (static_cast<size_t>(bandRows) + 1)]);
    if (!rows)
        return false;
    static_assert(kSliceMargin >= 1, "the row after a band comes from the margin below its slice");
    for (int top = 0; top < height; top += bandRows) {
        const int count = std::min(bandRows, height - top);
        const int drawn = count + (top + count < height ? 1 : 0);
        // Transparent, then laid on the background.
        const lunasvg::Bitmap rendered = RenderPictureRows(document, width, height, top, count, 0, threads);
        if (rendered.isNull())
            return false;
        CompositePremultipliedToDisplay(rendered.data() + static_cast<size_t>(kSliceMargin) * rendered.stride(),
                                        static_cast<size_t>(rendered.stride()), rows.get(), stride, width, drawn,
                                        background, false, false);
        if (!target.Take({rows.get(), stride, width, height, top, count, drawn}))
            return false;
    }
    return true;
}

} // namespace

HBITMAP RenderToDisplayBitmap(const wchar_t* path, int boxWidth, int boxHeight, const DisplayOptions& options,
                              int* fittedWidth, int* fittedHeight, DrawingSize* natural)
{
    return DisplayBitmapOf(RenderFile(path, FittedPicture(boxWidth, boxHeight, options.allowEnlarge), fittedWidth,
                                      fittedHeight, natural),
                           options);
}

HBITMAP RenderTextToDisplayBitmap(std::unique_ptr<uint8_t[]> bytes, uint32_t size, const wchar_t* path, int boxWidth,
                                  int boxHeight, const DisplayOptions& options, int* fittedWidth, int* fittedHeight,
                                  DrawingSize* natural)
{
    return DisplayBitmapOf(RenderText(std::move(bytes), size, path, FittedPicture(boxWidth, boxHeight, options.allowEnlarge),
                                      fittedWidth, fittedHeight, natural),
                           options);
}

std::unique_ptr<AnimatedDrawing> ParseAnimatedText(std::unique_ptr<uint8_t[]> bytes, uint32_t size,
                                                   const wchar_t* path)
{
    std::unique_ptr<AnimatedDrawing> drawing;
    auto parse = [&] {
        try {
            const lunasvg::LinkedFileScope links(path);
            drawing = ParseAnimatedDrawing(bytes.get(), size);
        } catch (...) {
            drawing.reset();
        }
        bytes.reset();
    };
    if (!RunOnRenderStack(parse))
        return nullptr;
    return drawing;
}

HBITMAP RenderAnimatedToDisplayBitmap(AnimatedDrawing& drawing, double t, int boxWidth, int boxHeight,
                                      const DisplayOptions& options, int* fittedWidth, int* fittedHeight,
                                      DrawingSize* natural)
{
    lunasvg::Bitmap rendered;
    auto render = [&] {
        try {
            drawing.SeekTo(t < 0 ? drawing.stillTime() : t);
            const lunasvg::Document& document = drawing.document();
            if (!HasUsableSize(document.width(), document.height()))
                return;
            const DrawingSize own = SizeInBox(document, {document.width(), document.height()}, boxWidth, boxHeight);
            if (natural)
                *natural = own;
            rendered = RenderParsedDrawing(document, own, FittedPicture(boxWidth, boxHeight, options.allowEnlarge),
                                           fittedWidth, fittedHeight, BandThreadsFor());
        } catch (...) {
            rendered = lunasvg::Bitmap();
        }
    };
    if (!RunOnRenderStack(render))
        return nullptr;
    return DisplayBitmapOf(rendered, options);
}

void ReleaseAnimatedDrawing(std::unique_ptr<AnimatedDrawing> drawing)
{
    auto release = [&] { drawing.reset(); };
    if (!RunOnRenderStack(release))
        drawing.release();  // no stack to free it on: leaked rather than overflowing
}

Picture RenderFilePicture(const wchar_t* path, const PictureRequest& request)
{
    int width = 0, height = 0;
    return Picture(RenderFile(path, request, &width, &height, nullptr));
}

bool RenderFileInBands(const wchar_t* path, COLORREF background, BandTarget& target, const BandThreads* threads)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = ReadDrawingText(path, &size);
    if (!bytes)
        return false;
    const BandThreads bandThreads = threads ? *threads : BandThreadsFor();
    bool rendered = false;
    auto render = [&] {
        DrawingSize natural;
        const lunasvg::LinkedFileScope links(path);
        const std::unique_ptr<lunasvg::Document> document = ParseDrawing(std::move(bytes), size, &natural);
        BandedPicture picture;
        if (!document || !target.Begin(natural, &picture))
            return;
        rendered = target.End(RenderBandsFor(*document, picture, background, target, bandThreads));
    };
    return RunOnRenderStack(render) && rendered;
}
