// The display rasterizer: an SVG file fitted into a pixel box as an opaque 24-bit DIB section.
#include "render/raster.h"

#include "render/composite.h"
#include "render/fit.h"
#include "render/source.h"

#include <lunasvg.h>

#include <cmath>

HBITMAP CreateDisplayBitmap(int width, int height, void** bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;

    *bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (bitmap && !*bits) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

HBITMAP RenderToDisplayBitmap(const wchar_t* path, int boxWidth, int boxHeight, COLORREF backgroundColor,
                              int* fittedWidth, int* fittedHeight, bool checkerboard, bool allowEnlarge, bool dark)
{
    std::unique_ptr<lunasvg::Document> document = LoadSourceDocument(path);
    if (!document)
        return nullptr;

    // An infinite or NaN size cannot be fitted; it counts as no positive size.
    const float width = document->width();
    const float height = document->height();
    if (!(width > 0.0f) || !(height > 0.0f) || !std::isfinite(width) || !std::isfinite(height))
        return nullptr;

    const FittedSize fitted = FitToBox(width, height, boxWidth, boxHeight, allowEnlarge);
    *fittedWidth = fitted.width;
    *fittedHeight = fitted.height;
    // lunasvg would derive a missing side from the aspect ratio; an empty side means no picture.
    if (fitted.width <= 0 || fitted.height <= 0)
        return nullptr;

    lunasvg::Bitmap rendered = document->renderToBitmap(fitted.width, fitted.height, 0);
    // The parsed tree is not needed for compositing; let it go before the display bitmap is made.
    document.reset();
    if (rendered.isNull())
        return nullptr;

    void* bits = nullptr;
    HBITMAP bitmap = CreateDisplayBitmap(fitted.width, fitted.height, &bits);
    if (!bitmap)
        return nullptr;
    // Straightens the colours exactly as Bitmap::convertToRGBA would, in the same pass that composites
    // them, instead of a whole pass of its own over the rendering.
    CompositePremultipliedToDisplay(rendered.data(), static_cast<size_t>(rendered.stride()),
                                    static_cast<uint8_t*>(bits), DisplayRowStride(fitted.width), fitted.width,
                                    fitted.height, backgroundColor, checkerboard, dark);
    return bitmap;
}
