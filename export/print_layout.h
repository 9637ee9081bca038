// Where a printed drawing goes on the page and how its rows are cut into bands: arithmetic on
// plain values, in the printer's device pixels.
#pragma once

#include <cstdint>

// A page as the printer's device context describes it, in device pixels: the dots per inch, the
// whole sheet, and the part of it the printer can reach, whose top-left corner is the origin of
// the device context's coordinates.
struct PageGeometry {
    int dpiX;
    int dpiY;
    int paperWidth;
    int paperHeight;
    int printableLeft;
    int printableTop;
    int printableWidth;
    int printableHeight;
};

// Margins from the edges of the sheet in tenths of a millimetre, as Lister passes them.
struct PrintMargins {
    int left;
    int top;
    int right;
    int bottom;
};

// A rectangle in the device context's coordinates.
struct PrintRect {
    int left;
    int top;
    int width;
    int height;
};

// The sheet less the margins, within the part the printer reaches, in device context coordinates.
// A margin below zero counts as none. Margins that leave nothing of the printable part are ignored
// (the host may pass any, and may ignore them too): the whole printable part is used. Empty only
// when the page itself has no printable part.
PrintRect PrintArea(const PageGeometry& page, const PrintMargins& margins);

// The drawing of this intrinsic size on the page: target is fitted into the area by one factor,
// enlarged or shrunk, and centred in it; renderWidth x renderHeight is the picture rendered for it,
// the target's size unless a side would pass the renderer's limit (then scaled down by one factor,
// and the printer stretches it onto the target). Empty (all zero) for a drawing without a usable
// size or an empty area.
struct PrintPlacement {
    PrintRect target;
    int renderWidth;
    int renderHeight;
};
PrintPlacement PlaceOnPage(float drawingWidth, float drawingHeight, const PrintRect& area);

// Bytes a picture row of this width costs while it is printed: the rendering (4 bytes a pixel) and
// the 24-bit rows handed to the printer.
int64_t PrintRowBytes(int width);

// How the rendered rows are cut: count bands of rows rows each, the last one possibly shorter, so
// that one band's rows stay within budgetBytes (never fewer than one row a band).
struct PrintBandPlan {
    int count;
    int rows;
};
PrintBandPlan PlanPrintBands(int width, int height, int64_t budgetBytes);

// The device rows [top, bottom) that the rendered rows [firstRow, endRow) of a picture renderHeight
// rows high cover on a target target.height rows high starting at target.top. Consecutive bands
// meet without a gap or an overlap.
struct DeviceRows {
    int top;
    int bottom;
};
DeviceRows BandDeviceRows(int firstRow, int endRow, int renderHeight, const PrintRect& target);
