// Printing a drawing on a printer: one page, rendered anew at the printer's resolution, band by band.
#include "export/print_job.h"

#include "render/band_threads.h"
#include "render/composite.h"
#include "render/fit.h"
#include "render/large_stack.h"
#include "render/raster.h"
#include "render/source.h"
#include "render/source_file.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);

// The page of one job, on whichever thread the job runs.
bool PrintPage(HDC printer, const lunasvg::Document& document, const wchar_t* jobName, const PrintMargins& margins,
               int64_t bandBytes, const BandThreads& threads)
{
    const PrintPlacement placement =
        PlaceOnPage(document.width(), document.height(), PrintArea(PageGeometryOf(printer), margins));
    if (placement.target.width <= 0)
        return false;

    DOCINFOW job = {};
    job.cbSize = sizeof(job);
    job.lpszDocName = jobName;
    if (StartDocW(printer, &job) <= 0)
        return false;
    const bool drawn = StartPage(printer) > 0 && DrawInBands(printer, document, placement, bandBytes, threads) &&
                       EndPage(printer) > 0;
    if (!drawn) {
        AbortDoc(printer);
        return false;
    }
    return EndDoc(printer) > 0;
}

} // namespace

PageGeometry PageGeometryOf(HDC dc)
{
    PageGeometry page;
    page.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    page.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    page.paperWidth = GetDeviceCaps(dc, PHYSICALWIDTH);
    page.paperHeight = GetDeviceCaps(dc, PHYSICALHEIGHT);
    page.printableLeft = GetDeviceCaps(dc, PHYSICALOFFSETX);
    page.printableTop = GetDeviceCaps(dc, PHYSICALOFFSETY);
    page.printableWidth = GetDeviceCaps(dc, HORZRES);
    page.printableHeight = GetDeviceCaps(dc, VERTRES);
    return page;
}

bool DrawInBands(HDC dc, const lunasvg::Document& document, const PrintPlacement& placement, int64_t bandBytes,
                 const BandThreads& threads)
{
    const int width = placement.renderWidth, height = placement.renderHeight;
    const PrintBandPlan plan = PlanPrintBands(width, height, bandBytes);
    if (plan.count <= 0)
        return false;
    // The 24-bit rows of one band and the row it overlaps, reused by every band.
    const size_t stride = DisplayRowStride(width);
    std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[stride * (static_cast<size_t>(plan.rows) + 1)]);
    if (!rows)
        return false;
    static_assert(kSliceMargin >= 1, "the overlapping row comes from the margin below a slice");
    for (int band = 0; band < plan.count; ++band) {
        const int top = band * plan.rows;
        const int count = std::min(plan.rows, height - top);
        // Every band but the last also draws the next band's first row, which that band then covers:
        // where a viewer or a printer places the bands between its pixel rows and smooths their
        // edges (a PDF of an A4 page at 600 dpi, two thirds of a pixel off), no pale seam shows
        // between them.
        const int drawn = count + (top + count < height ? 1 : 0);
        // Transparent, then laid on white as the thumbnails are.
        const lunasvg::Bitmap rendered = RenderPictureRows(document, width, height, top, count, 0, threads);
        if (rendered.isNull())
            return false;
        CompositePremultipliedToDisplay(rendered.data() + static_cast<size_t>(kSliceMargin) * rendered.stride(),
                                        static_cast<size_t>(rendered.stride()), rows.get(), stride, width, drawn, kPaper,
                                        false, false);
        const DeviceRows device = BandDeviceRows(top, top + drawn, height, placement.target);
        if (device.bottom <= device.top)
            continue;
        const BITMAPINFO info = DisplayBitmapInfo(width, drawn);
        const int copied = StretchDIBits(dc, placement.target.left, device.top, placement.target.width,
                                         device.bottom - device.top, 0, 0, width, drawn, rows.get(), &info,
                                         DIB_RGB_COLORS, SRCCOPY);
        if (copied == 0 || copied == static_cast<int>(GDI_ERROR))
            return false;
    }
    return true;
}

bool PrintDrawing(HDC printer, const wchar_t* sourcePath, const wchar_t* jobName, const PrintMargins& margins,
                  int64_t bandBytes)
{
    // Reading, rendering and releasing the tree recurse as deep as lunasvg allows: the job runs
    // where a render has room, on a thread of its own when the caller's stack has too little.
    bool printed = false;
    auto job = [&] {
        std::unique_ptr<lunasvg::Document> document = LoadSourceDocument(sourcePath);
        // A drawing the viewer would not show prints nothing, and starts no job.
        if (!document || !HasUsableSize(document->width(), document->height()))
            return;
        printed = PrintPage(printer, *document, jobName, margins, bandBytes, BandThreadsFor());
    };
    return RunOnRenderStack(job) && printed;
}

const wchar_t* PrintJobName(const wchar_t* sourcePath)
{
    const wchar_t* name = sourcePath;
    for (const wchar_t* c = sourcePath; *c; ++c)
        if (*c == L'\\' || *c == L'/')
            name = c + 1;
    return name;
}
