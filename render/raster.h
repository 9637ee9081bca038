// From an SVG file to pixels: fitted into a pixel box as an opaque 24-bit DIB section for the
// display and the thumbnails, or as a picture at an exact size for the export and the clipboard.
// Both go the one way: the drawing's text read (and inflated), parsed and rendered on a stack with
// room for it.
#pragma once

#include "render/composite.h"
#include "render/fit.h"
#include "render/picture.h"

#include <windows.h>

// How a drawing is fitted into its box and what it is composited over.
struct DisplayOptions {
    // Under transparent parts when there is no checkerboard.
    COLORREF background = RGB(255, 255, 255);
    // The checker greys instead of the background colour; dark picks the dark pair of greys.
    bool checkerboard = false;
    bool dark = false;
    // Side of the checker cells in pixels (see CheckerCellSide).
    int checkerCell = kCheckerCell;
    // Fit beyond the drawing's intrinsic size; otherwise it is only ever shrunk.
    bool allowEnlarge = false;
};

// Renders the file fitted into boxWidth x boxHeight (each side capped at 8192) and composites it
// as the options say. The fitted size, and the drawing's own size into natural when given, are
// written once the drawing has parsed with a positive size, before rendering. Returns a top-down
// 24-bit DIB section owned by the caller, or none.
HBITMAP RenderToDisplayBitmap(const wchar_t* path, int boxWidth, int boxHeight, const DisplayOptions& options,
                              int* fittedWidth, int* fittedHeight, DrawingSize* natural = nullptr);

// Creates an empty top-down 24-bit DIB section for the screen; bits receives its memory.
HBITMAP CreateDisplayBitmap(int width, int height, void** bits);

// The file rendered as the request asks (see RenderDrawing), over the request's background; an
// empty picture when the file gives none or the render runs out of memory.
Picture RenderFilePicture(const wchar_t* path, const PictureRequest& request);

// The header of top-down 24-bit rows of that size, as a display bitmap holds them.
BITMAPINFO DisplayBitmapInfo(int width, int height);
