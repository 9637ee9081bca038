// The display rasterizer: an SVG file fitted into a pixel box as an opaque 24-bit DIB section.
#pragma once

#include <windows.h>

// Renders the file fitted into boxWidth x boxHeight (each side capped at 8192, never enlarged
// unless allowEnlarge) and composites it over backgroundColor, or over the light or dark
// checkerboard. The fitted size is written once the drawing has parsed with a positive size,
// before rendering. Returns a top-down 24-bit DIB section owned by the caller, or none.
HBITMAP RenderToDisplayBitmap(const wchar_t* path, int boxWidth, int boxHeight, COLORREF backgroundColor,
                              int* fittedWidth, int* fittedHeight, bool checkerboard, bool allowEnlarge, bool dark);

// Creates an empty top-down 24-bit DIB section for the screen; bits receives its memory.
HBITMAP CreateDisplayBitmap(int width, int height, void** bits);
