// The display rasterizer: an SVG file fitted into a pixel box as an opaque 24-bit DIB section.
#include "render/raster.h"

#include "render/band_threads.h"
#include "render/cancel.h"
#include "render/composite.h"
#include "render/drawing.h"
#include "render/large_stack.h"
#include "render/source_file.h"

#include <lunasvg.h>

#include <algorithm>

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

// Everything from the parse on; runs on a stack with room for it.
HBITMAP RenderFromBytes(std::unique_ptr<uint8_t[]> bytes, uint32_t size, int boxWidth,
                        int boxHeight, const DisplayOptions& options, int* fittedWidth, int* fittedHeight,
                        DrawingSize* natural)
{
    lunasvg::Bitmap rendered;
    // lunasvg's containers throw when memory runs out: that is a render that gave no picture. The
    // tree is released when RenderDrawing returns, before the display bitmap is made.
    try {
        rendered = RenderDrawing(std::move(bytes), size, boxWidth, boxHeight, fittedWidth, fittedHeight,
                                 options.allowEnlarge, BandThreadsFor(), natural);
    } catch (...) {
        return nullptr;
    }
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

} // namespace

HBITMAP RenderToDisplayBitmap(const wchar_t* path, int boxWidth, int boxHeight, const DisplayOptions& options,
                              int* fittedWidth, int* fittedHeight, DrawingSize* natural)
{
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = ReadDrawingText(path, &size);
    if (!bytes)
        return nullptr;
    return RenderTextToDisplayBitmap(std::move(bytes), size, boxWidth, boxHeight, options, fittedWidth, fittedHeight,
                                     natural);
}

HBITMAP RenderTextToDisplayBitmap(std::unique_ptr<uint8_t[]> bytes, uint32_t size, int boxWidth, int boxHeight,
                                  const DisplayOptions& options, int* fittedWidth, int* fittedHeight,
                                  DrawingSize* natural)
{
    // Parsing, rendering and releasing the tree recurse as deep as lunasvg's bound allows: on the
    // caller's own stack when it has room for that (the file manager's threads have 1 MB), else on
    // a thread of its own.
    HBITMAP bitmap = nullptr;
    auto render = [&] {
        bitmap = RenderFromBytes(std::move(bytes), size, boxWidth, boxHeight, options, fittedWidth, fittedHeight,
                                 natural);
    };
    RunOnRenderStack(render);
    return bitmap;
}
