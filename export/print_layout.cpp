// Where a printed drawing goes on the page and how its rows are cut into bands.
#include "export/print_layout.h"

#include "render/composite.h"
#include "render/fit.h"

#include <algorithm>

namespace {

// Tenths of a millimetre in an inch.
constexpr int64_t kLometricPerInch = 254;
// Margins beyond a metre say nothing more than a metre does, and keep the products below in range.
constexpr int64_t kMaxMargin = 10000;

// A margin in device pixels, rounded to the nearest.
int64_t MarginPixels(int margin, int dpi)
{
    if (margin <= 0 || dpi <= 0)
        return 0;
    return (std::min<int64_t>(margin, kMaxMargin) * dpi + kLometricPerInch / 2) / kLometricPerInch;
}

// value * numerator / denominator rounded to the nearest, for non-negative values.
int64_t ScaleRounded(int64_t value, int64_t numerator, int64_t denominator)
{
    return (value * numerator * 2 + denominator) / (denominator * 2);
}

} // namespace

PrintRect PrintArea(const PageGeometry& page, const PrintMargins& margins)
{
    if (page.printableWidth <= 0 || page.printableHeight <= 0)
        return {0, 0, 0, 0};
    // Sheet coordinates. A device that reports no sheet (not a printer) is all printable.
    const int64_t printableLeft = std::max(page.printableLeft, 0);
    const int64_t printableTop = std::max(page.printableTop, 0);
    const int64_t printableRight = printableLeft + page.printableWidth;
    const int64_t printableBottom = printableTop + page.printableHeight;
    const int64_t paperWidth = page.paperWidth > 0 ? page.paperWidth : printableRight;
    const int64_t paperHeight = page.paperHeight > 0 ? page.paperHeight : printableBottom;

    const int64_t left = std::max(MarginPixels(margins.left, page.dpiX), printableLeft);
    const int64_t top = std::max(MarginPixels(margins.top, page.dpiY), printableTop);
    const int64_t right = std::min(paperWidth - MarginPixels(margins.right, page.dpiX), printableRight);
    const int64_t bottom = std::min(paperHeight - MarginPixels(margins.bottom, page.dpiY), printableBottom);
    if (right <= left || bottom <= top)
        return {0, 0, page.printableWidth, page.printableHeight};
    return {static_cast<int>(left - printableLeft), static_cast<int>(top - printableTop),
            static_cast<int>(right - left), static_cast<int>(bottom - top)};
}

PrintPlacement PlaceOnPage(float drawingWidth, float drawingHeight, const PrintRect& area)
{
    if (!HasUsableSize(drawingWidth, drawingHeight) || area.width <= 0 || area.height <= 0)
        return {{0, 0, 0, 0}, 0, 0};
    // The side that meets the area's edge takes its whole length; the other follows the drawing's
    // proportions, rounded, at least one pixel and never beyond the area.
    int width = area.width, height = area.height;
    const double drawingAspect = static_cast<double>(drawingWidth) / drawingHeight;
    if (drawingAspect * area.height > area.width)
        height = static_cast<int>(std::clamp(area.width / drawingAspect + 0.5, 1.0, static_cast<double>(area.height)));
    else
        width = static_cast<int>(std::clamp(area.height * drawingAspect + 0.5, 1.0, static_cast<double>(area.width)));

    PrintPlacement placement;
    placement.target = {area.left + (area.width - width) / 2, area.top + (area.height - height) / 2, width, height};
    placement.renderWidth = width;
    placement.renderHeight = height;
    if (width > kMaxRenderSide || height > kMaxRenderSide) {
        const FittedSize fitted = FitToBox(static_cast<float>(width), static_cast<float>(height), kMaxRenderSide,
                                           kMaxRenderSide, false);
        placement.renderWidth = std::max(fitted.width, 1);
        placement.renderHeight = std::max(fitted.height, 1);
    }
    return placement;
}

int64_t PrintRowBytes(int width)
{
    return static_cast<int64_t>(std::max(width, 0)) * 4 + static_cast<int64_t>(DisplayRowStride(std::max(width, 0)));
}

PrintBandPlan PlanPrintBands(int width, int height, int64_t budgetBytes)
{
    if (height <= 0)
        return {0, 0};
    const int64_t rowBytes = std::max<int64_t>(PrintRowBytes(width), 1);
    const int rows = static_cast<int>(std::clamp<int64_t>(budgetBytes / rowBytes, 1, height));
    return {(height + rows - 1) / rows, rows};
}

DeviceRows BandDeviceRows(int firstRow, int endRow, int renderHeight, const PrintRect& target)
{
    if (renderHeight <= 0)
        return {target.top, target.top};
    const auto at = [&](int row) {
        return target.top + static_cast<int>(ScaleRounded(std::clamp(row, 0, renderHeight), target.height, renderHeight));
    };
    return {at(firstRow), at(endRow)};
}
