// A large picture rendered in horizontal bands on several threads, identical to one render.
#pragma once

#include <cstdint>

#include <lunasvg.h>

// Pictures of fewer pixels render on the calling thread: below this, starting a thread and
// converting every outline once more per band costs more than the band saves.
constexpr int64_t kBandMinPixels = 512 * 512;
// Threads for one render at most, the caller's included. Every band converts all of the drawing's
// outlines again, so beyond a few bands a thread adds more of that than it takes off the slowest.
constexpr int kMaxBandThreads = 8;
// Bands a thread. Each band costs a pass over every element of the drawing, and on two processors
// that costs more than the uneven density of a map does: from the bands' own times, two bands on two
// threads ended after 0.49 to 0.55 of the one-thread time on the large maps, four after 0.49 to 0.69.
constexpr int kBandsPerThread = 1;

// How the rows of a picture are cut: count bands of rows each, the last one possibly shorter.
struct BandPlan {
    int count;
    int rows;
};

// The bands for a picture on that many threads: one band (the calling thread alone) for a small
// picture or a single thread, else kBandsPerThread a thread, never thinner than one row.
BandPlan PlanBands(int width, int height, int threads);

// Runs body(context) on threads threads at once, the calling thread one of them, and returns when
// every one has ended; false (after waiting for those started) when not all could start.
using RunOnThreads = bool (*)(int threads, void (*body)(void*), void* context);

struct BandThreads {
    // 1: the calling thread renders the whole picture itself.
    int count = 1;
    RunOnThreads run = nullptr;
};

// What document.renderToBitmap(width, height, background) gives, rendered in the plan's bands on
// the threads, each band through the same matrix into its own rows of the one bitmap. A null
// bitmap when the bitmap could not be made, a band threw (lunasvg's containers throw when memory
// runs out) or not every thread could start. Nothing is thrown.
lunasvg::Bitmap RenderInBands(const lunasvg::Document& document, int width, int height, uint32_t background,
                              BandPlan plan, const BandThreads& threads);

// The same with the plan PlanBands makes for the threads.
lunasvg::Bitmap RenderPicture(const lunasvg::Document& document, int width, int height, uint32_t background,
                              const BandThreads& threads);

// Rows drawn above and below a slice of a picture (see RenderPictureRows) and thrown away. The
// rasterizer clips outlines at a bitmap's edges with rounded intersections: the row next to the
// edge differed from the whole render's by up to 17 levels without a margin, 14 with one row, 4
// (a rounding of coverage, as anywhere in a slice) with two.
constexpr int kSliceMargin = 2;

// The rows [top, top + rows) of the drawing rendered at width x height, for a picture larger than
// memory allows at once, rendered a slice at a time: a bitmap of width x (rows + 2 kSliceMargin)
// whose rows kSliceMargin to kSliceMargin + rows - 1 are the slice, rendered as a picture of that
// size moved up by top - kSliceMargin rows and split among the threads as PlanBands splits it.
// Groups, masks and filters so take no more memory than the slice. The margins keep the slice's
// own rows away from the bitmap's edges, where outlines are clipped and where lunasvg draws a
// layer that lies wholly outside the bitmap; a pixel of the slice may still differ from one whole
// render's by a rounding of its coverage. A null bitmap on the same failures as RenderInBands, or
// for rows outside the picture. Nothing is thrown.
lunasvg::Bitmap RenderPictureRows(const lunasvg::Document& document, int width, int height, int top, int rows,
                                  uint32_t background, const BandThreads& threads);
