// Printing a drawing on a printer: one page, the whole drawing fitted into the area the margins
// leave, rendered anew at the printer's own resolution on white, band by band.
#pragma once

#include "export/print_layout.h"

#include <windows.h>

#include <cstdint>

struct BandThreads;

// Memory the rows of one band may take (rendering and the 24-bit rows handed to the printer): 400
// rows of an A4 page at 600 dpi within 10 mm margins, 4486 pixels wide. Printing such a page
// (scripts/bench-print) took 30 MB of working set at most in 64-bit Wine against 164 MB as one
// band, and as long (1.4 to 1.7 s); 4 MiB bands took 13 MB. Wine 10 (the 32-bit lane) keeps the
// page's spool in the process until the job ends: 84 MB in bands of 12 MiB or less, 178 MB as one.
constexpr int64_t kPrintBandBytes = 12 << 20;

// The page of the device context: its resolution, its sheet and the part of it the device reaches.
PageGeometry PageGeometryOf(HDC dc);

// Draws the SVG file rendered at placement's render size onto the device context, over white,
// band by band, each band's rows stretched (1:1 when the render size is the target's) onto their
// share of the target and one row beyond, which the next band covers: no band's rows take more
// than bandBytes and a row. The bands render on the threads given, by default this system's. True
// when every band reached the device context; false when the file gives no drawing, a band gave no
// picture or the device context refused it.
bool DrawInBands(HDC dc, const wchar_t* sourcePath, const PrintPlacement& placement, int64_t bandBytes,
                 const BandThreads* threads = nullptr);

// Prints the SVG file at sourcePath as a one-page job named jobName on the printer's device
// context, the drawing fitted into the area that the margins (tenths of a millimetre from the
// sheet's edges) leave of the printable part, centred. The file is read and rendered as the
// display's drawings are, on a stack with room for it. True once the device context took the whole
// job; false for a file that gives no picture (no job is started then) and whenever the printer
// refuses a step (the job is aborted).
bool PrintDrawing(HDC printer, const wchar_t* sourcePath, const wchar_t* jobName, const PrintMargins& margins,
                  int64_t bandBytes = kPrintBandBytes);

// The file part of a path, after its last '\' or '/': what the spooler names the job after.
const wchar_t* PrintJobName(const wchar_t* sourcePath);
