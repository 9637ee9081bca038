// From an SVG file to pixels: fitted into a pixel box as an opaque 24-bit DIB section for the
// display and the thumbnails, as a picture at an exact size for the export and the clipboard, or a
// band of rows at a time for a printed page. All go the one way: the drawing's text read (and
// inflated), parsed and rendered on a stack with room for it.
#pragma once

#include "render/composite.h"
#include "render/fit.h"
#include "render/picture.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

struct BandThreads;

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

// The same for a drawing's text already read (see ReadDrawingText) from path, which it frees. A
// render whose thread's cancel flag is raised (render/cancel.h) stops early and gives none.
HBITMAP RenderTextToDisplayBitmap(std::unique_ptr<uint8_t[]> bytes, uint32_t size, const wchar_t* path, int boxWidth,
                                  int boxHeight, const DisplayOptions& options, int* fittedWidth, int* fittedHeight,
                                  DrawingSize* natural = nullptr);

class AnimatedDrawing;

// An animated drawing's text read (see ReadDrawingText) from path parsed with its animations, on a
// stack with room for it, the files it links to looked for beside path; none when it gives no
// document or the parse runs out of memory.
std::unique_ptr<AnimatedDrawing> ParseAnimatedText(std::unique_ptr<uint8_t[]> bytes, uint32_t size,
                                                   const wchar_t* path);

// The animated drawing set to t seconds of its document time (its still when t is negative) and
// rendered as RenderTextToDisplayBitmap renders a drawing: the same fitting, checks and
// compositing, and the same stop when the thread's cancel flag is raised.
HBITMAP RenderAnimatedToDisplayBitmap(AnimatedDrawing& drawing, double t, int boxWidth, int boxHeight,
                                      const DisplayOptions& options, int* fittedWidth, int* fittedHeight,
                                      DrawingSize* natural = nullptr);

// Releases an animated drawing on a stack with room for it (its tree is as deep as the drawing).
void ReleaseAnimatedDrawing(std::unique_ptr<AnimatedDrawing> drawing);

// Creates an empty top-down 24-bit DIB section for the screen; bits receives its memory.
HBITMAP CreateDisplayBitmap(int width, int height, void** bits);

// The file rendered as the request asks (see RenderDrawing), over the request's background; an
// empty picture when the file gives none or the render runs out of memory.
Picture RenderFilePicture(const wchar_t* path, const PictureRequest& request);

// The header of top-down 24-bit rows of that size, as a display bitmap holds them.
BITMAPINFO DisplayBitmapInfo(int width, int height);

// A picture rendered a band of rows at a time (see RenderFileInBands): its size and the rows of
// each band, the last band possibly shorter.
struct BandedPicture {
    int width = 0;
    int height = 0;
    int bandRows = 0;
};

// One band of such a picture: its rows [top, top + rows) of the picture's height, and the next
// band's first row after them unless it is the last band (drawn rows in all), as top-down 24-bit
// rows stride bytes apart, laid on the background. The rows stay valid until the next band.
struct DisplayBand {
    const uint8_t* bits;
    size_t stride;
    int width;
    int height;
    int top;
    int rows;
    int drawn;
};

// Where RenderFileInBands puts a picture.
class BandTarget {
public:
    // Once the drawing has parsed with a usable size (its own size natural): the picture's size and
    // rows a band into picture, and true to render it (a target may start its output here).
    virtual bool Begin(DrawingSize natural, BandedPicture* picture) = 0;
    // Each band, top to bottom; false stops the render.
    virtual bool Take(const DisplayBand& band) = 0;
    // After a Begin that returned true: complete when every band was rendered and taken. The answer
    // is the render's.
    virtual bool End(bool complete) = 0;

protected:
    ~BandTarget() = default;
};

// Renders the file for the target a band at a time, for a picture too large to hold at once:
// each band's rows rendered on their own (with the margin that keeps them within a rounding of one
// whole render), on the threads (by default this system's), and laid on the background. Reading
// and parsing are the display's; so are the checks, and a picture wider or taller than
// kMaxRenderSide is none. Parsing, every call to the target and releasing the tree run on a stack
// with room for a render. The target's answer from End; false, without End, when the file gives
// no drawing with a usable size or Begin declines it.
bool RenderFileInBands(const wchar_t* path, COLORREF background, BandTarget& target,
                       const BandThreads* threads = nullptr);
