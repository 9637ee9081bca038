// A large picture rendered in horizontal bands on several threads, identical to one render.
#include "render/bands.h"

#include <algorithm>
#include <atomic>

namespace {

struct BandWork {
    const lunasvg::Document* document;
    lunasvg::Bitmap* bitmap;
    lunasvg::Matrix matrix;
    BandPlan plan;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
};

// Takes bands until none is left; the rows of each are written by this thread only.
void RenderBands(void* context)
{
    auto* work = static_cast<BandWork*>(context);
    const int height = work->bitmap->height();
    for (int band = work->next++; band < work->plan.count && !work->failed; band = work->next++) {
        const int top = band * work->plan.rows;
        const int bottom = std::min(top + work->plan.rows, height);
        try {
            work->document->renderRows(*work->bitmap, work->matrix, top, bottom);
        } catch (...) {
            work->failed = true;
        }
    }
}

// Renders the plan's bands of the bitmap through the matrix on the threads; false when a band
// threw or not every thread could start.
bool RenderRowsOnThreads(const lunasvg::Document& document, lunasvg::Bitmap& bitmap, const lunasvg::Matrix& matrix,
                         BandPlan plan, const BandThreads& threads)
{
    // lunasvg computes some of a document's state when a render first asks for it (the layout,
    // the box each element paints); bands rendered at once would all write it. Computed here,
    // on one thread, it is there before they start, and they only read it.
    document.prepareRows();
    BandWork work;
    work.document = &document;
    work.bitmap = &bitmap;
    work.matrix = matrix;
    work.plan = plan;
    const int count = std::min(threads.count, plan.count);
    return threads.run(count, RenderBands, &work) && !work.failed;
}

} // namespace

BandPlan PlanBands(int width, int height, int threads)
{
    if (threads <= 1 || width <= 0 || height <= 1 || static_cast<int64_t>(width) * height < kBandMinPixels)
        return {1, std::max(height, 1)};
    const int count = std::min(threads * kBandsPerThread, height);
    return {count, (height + count - 1) / count};
}

lunasvg::Bitmap RenderInBands(const lunasvg::Document& document, int width, int height, uint32_t background,
                              BandPlan plan, const BandThreads& threads)
{
    try {
        if (plan.count <= 1 || threads.count <= 1 || !threads.run)
            return document.renderToBitmap(width, height, background);

        // The matrix and the cleared bitmap of renderToBitmap, for a size given on both sides.
        const float intrinsicWidth = document.width();
        const float intrinsicHeight = document.height();
        if (width <= 0 || height <= 0 || intrinsicWidth == 0.f || intrinsicHeight == 0.f)
            return document.renderToBitmap(width, height, background);
        lunasvg::Bitmap bitmap(width, height);
        if (bitmap.isNull())
            return {};
        if (background)
            bitmap.clear(background);

        const lunasvg::Matrix matrix(width / intrinsicWidth, 0, 0, height / intrinsicHeight, 0, 0);
        if (!RenderRowsOnThreads(document, bitmap, matrix, plan, threads))
            return {};
        return bitmap;
    } catch (...) {
        return {};
    }
}

lunasvg::Bitmap RenderPicture(const lunasvg::Document& document, int width, int height, uint32_t background,
                              const BandThreads& threads)
{
    return RenderInBands(document, width, height, background, PlanBands(width, height, threads.count), threads);
}

lunasvg::Bitmap RenderPictureRows(const lunasvg::Document& document, int width, int height, int top, int rows,
                                  uint32_t background, const BandThreads& threads)
{
    try {
        const float intrinsicWidth = document.width();
        const float intrinsicHeight = document.height();
        if (width <= 0 || height <= 0 || top < 0 || rows <= 0 || rows > height - top || intrinsicWidth == 0.f ||
            intrinsicHeight == 0.f)
            return {};
        lunasvg::Bitmap bitmap(width, rows + 2 * kSliceMargin);
        if (bitmap.isNull())
            return {};
        if (background)
            bitmap.clear(background);
        // The whole picture's matrix, moved up by the rows above the slice and its margin.
        const lunasvg::Matrix matrix(width / intrinsicWidth, 0, 0, height / intrinsicHeight, 0,
                                     static_cast<float>(kSliceMargin - top));
        const BandPlan plan = PlanBands(width, bitmap.height(), threads.count);
        if (plan.count <= 1 || threads.count <= 1 || !threads.run) {
            document.render(bitmap, matrix);
            return bitmap;
        }
        if (!RenderRowsOnThreads(document, bitmap, matrix, plan, threads))
            return {};
        return bitmap;
    } catch (...) {
        return {};
    }
}
