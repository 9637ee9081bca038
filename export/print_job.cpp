// Printing a drawing on a printer: one page, rendered anew at the printer's resolution, band by band.
#include "export/print_job.h"

#include "render/raster.h"

#include <windows.h>

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);

// A drawing's bands stretched onto their share of the page's target: placed by the drawing's own
// size in area when there is one, else at placement as given; in a one-page job of its own when it
// has a job name.
class PageBands final : public BandTarget {
public:
    PageBands(HDC dc, int64_t bandBytes) : dc_(dc), bandBytes_(bandBytes) {}

    const PrintRect* area = nullptr;
    PrintPlacement placement = {};
    const wchar_t* jobName = nullptr;

    bool Begin(DrawingSize natural, BandedPicture* picture) override
    {
        if (area)
            placement = PlaceOnPage(natural.width, natural.height, *area);
        if (placement.target.width <= 0)
            return false;
        const PrintBandPlan plan = PlanPrintBands(placement.renderWidth, placement.renderHeight, bandBytes_);
        if (plan.count <= 0)
            return false;
        *picture = {placement.renderWidth, placement.renderHeight, plan.rows};
        if (!jobName)
            return true;
        DOCINFOW job = {};
        job.cbSize = sizeof(job);
        job.lpszDocName = jobName;
        if (StartDocW(dc_, &job) <= 0)
            return false;
        if (StartPage(dc_) <= 0) {
            AbortDoc(dc_);
            return false;
        }
        return true;
    }

    bool Take(const DisplayBand& band) override
    {
        // Every band but the last also draws the next band's first row, which that band then covers:
        // where a viewer or a printer places the bands between its pixel rows and smooths their
        // edges (a PDF of an A4 page at 600 dpi, two thirds of a pixel off), no pale seam shows
        // between them.
        const DeviceRows device = BandDeviceRows(band.top, band.top + band.drawn, band.height, placement.target);
        if (device.bottom <= device.top)
            return true;
        const BITMAPINFO info = DisplayBitmapInfo(band.width, band.drawn);
        const int copied = StretchDIBits(dc_, placement.target.left, device.top, placement.target.width,
                                         device.bottom - device.top, 0, 0, band.width, band.drawn, band.bits, &info,
                                         DIB_RGB_COLORS, SRCCOPY);
        return copied != 0 && copied != static_cast<int>(GDI_ERROR);
    }

    bool End(bool complete) override
    {
        if (!jobName)
            return complete;
        if (!complete || EndPage(dc_) <= 0) {
            AbortDoc(dc_);
            return false;
        }
        return EndDoc(dc_) > 0;
    }

private:
    HDC dc_;
    int64_t bandBytes_;
};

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

bool DrawInBands(HDC dc, const wchar_t* sourcePath, const PrintPlacement& placement, int64_t bandBytes,
                 const BandThreads* threads)
{
    PageBands page(dc, bandBytes);
    page.placement = placement;
    return RenderFileInBands(sourcePath, kPaper, page, threads);
}

bool PrintDrawing(HDC printer, const wchar_t* sourcePath, const wchar_t* jobName, const PrintMargins& margins,
                  int64_t bandBytes)
{
    // The drawing laid on white as the thumbnails are. A drawing the viewer would not show prints
    // nothing and starts no job; the job starts once the drawing is known to have a place on the
    // page, and runs on the thread that renders it.
    const PrintRect area = PrintArea(PageGeometryOf(printer), margins);
    PageBands page(printer, bandBytes);
    page.area = &area;
    page.jobName = jobName;
    return RenderFileInBands(sourcePath, kPaper, page);
}

const wchar_t* PrintJobName(const wchar_t* sourcePath)
{
    const wchar_t* name = sourcePath;
    for (const wchar_t* c = sourcePath; *c; ++c)
        if (*c == L'\\' || *c == L'/')
            name = c + 1;
    return name;
}
