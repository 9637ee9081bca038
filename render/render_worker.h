// Rendering for a window on a thread of its own. The window hands over a request and goes on; the
// worker renders it as RenderToDisplayBitmap does and posts a message to the window when the
// picture (or its failure) is there to take. A newer request cancels the running render.
#pragma once

#include "render/fit.h"
#include "render/raster.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// What to render: the file, the box and the look, and the generation that tells its result from
// the results of older requests.
struct RenderRequest {
    std::wstring path;
    int boxWidth = 0;
    int boxHeight = 0;
    // Scan the drawing's text for animation first, and fit an animated drawing into the second box
    // (the notice bar takes room from it) instead; the result says what the scan found.
    bool scanAnimation = false;
    int animatedBoxWidth = 0;
    int animatedBoxHeight = 0;
    DisplayOptions options;
    // The moment of an animated drawing to show, in seconds of its document time; negative for its
    // still. An animated drawing is parsed once, by the request that scans it, and kept by the
    // worker for the next requests of the same file; a request that scans parses it again.
    double animationTime = -1.0;
};

// A display bitmap, deleted with its owner.
struct BitmapDeleter {
    using pointer = HBITMAP;
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using UniqueBitmap = std::unique_ptr<HBITMAP, BitmapDeleter>;

struct RenderResult {
    unsigned generation = 0;
    // None when the drawing gives no picture or the render could not get its memory.
    UniqueBitmap bitmap;
    int width = 0;
    int height = 0;
    // 0 x 0 when the drawing did not parse with a size.
    DrawingSize natural;
    bool animated = false;
    // Of an animated drawing: the moment of its still (see AnimatedDrawing::stillTime), and whether
    // it has animations that move (false for a drawing whose markers name none it can play).
    double stillTime = 0.0;
    bool plays = false;
};

class RenderWorker;

// Starts a worker for the window: it posts message (wParam: the result's generation) to the window
// whenever the newest request's result is there to take. None when no thread could be started.
std::shared_ptr<RenderWorker> StartRenderWorker(HWND window, UINT message);

// Hands the request over (see RenderMailbox::Submit); generations must rise.
void SubmitRender(RenderWorker& worker, RenderRequest request, unsigned generation);

// The newest request's result when it is there.
std::optional<RenderResult> TakeRenderResult(RenderWorker& worker);

// Waits up to timeout for the newest request's result.
bool WaitForRenderResult(RenderWorker& worker, std::chrono::milliseconds timeout);

// Whether a request waits or runs.
bool RenderWorkerBusy(const RenderWorker& worker);

// Cancels the running render and drops everything else: no message is posted to the window once
// this returns. The thread ends by itself as soon as the render has stopped, and keeps the library
// loaded until then, so the host may unload it at once.
void StopRenderWorker(RenderWorker& worker);

// Worker threads of the process that have not ended yet.
int LiveRenderWorkers();
