// Large renders in bands on all processors against the same render on one thread: time, and
// whether the pictures are the same bytes.
#include "bench/sections.h"

#include "render/band_threads.h"
#include "render/bands.h"
#include "render/fit.h"
#include "render/source_file.h"

#include <lunasvg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

struct SizeCase {
    const char* name;
    int box;
};

// The viewer's size and the cap of a side.
constexpr SizeCase kTimedSizes[] = {{"view1080", 1080}, {"cap8192", 8192}};
constexpr SizeCase kQuickSizes[] = {{"view1080", 64}, {"cap8192", 96}};
// Band heights that divide no picture evenly, for the identity sweep.
constexpr int kOddBandRows[] = {37, 101};

bool Same(const lunasvg::Bitmap& a, const lunasvg::Bitmap& b)
{
    return !a.isNull() && !b.isNull() && a.width() == b.width() && a.height() == b.height() &&
           std::memcmp(a.data(), b.data(), static_cast<size_t>(a.stride()) * a.height()) == 0;
}

// Greedy list scheduling of the band times in order on that many threads, as the shared counter
// hands them out: the time the last thread ends.
double Makespan(const std::vector<double>& bands, int threads)
{
    std::vector<double> ends(static_cast<size_t>(threads), 0.0);
    for (double t : bands)
        *std::min_element(ends.begin(), ends.end()) += t;
    return *std::max_element(ends.begin(), ends.end());
}

// Each band of the plan for that many threads rendered alone on this thread, in seconds.
std::vector<double> BandTimes(const lunasvg::Document& document, int width, int height, int threads)
{
    const BandPlan plan = PlanBands(width, height, threads);
    lunasvg::Bitmap bitmap(width, height);
    const lunasvg::Matrix matrix(width / document.width(), 0, 0, height / document.height(), 0, 0);
    std::vector<double> times;
    for (int band = 0; band < plan.count; ++band) {
        const int top = band * plan.rows;
        const double start = Now();
        document.renderRows(bitmap, matrix, top, std::min(top + plan.rows, height));
        times.push_back(Now() - start);
    }
    return times;
}

} // namespace

int RunParallel(const std::vector<BenchFile>& files, const BenchOptions& options)
{
    const BandThreads threads = BandThreadsFor();
    int records = 0;
    for (const BenchFile& file : files) {
        const std::unique_ptr<lunasvg::Document> document = LoadSourceDocument(file.path.c_str());
        if (!document || !HasUsableSize(document->width(), document->height()))
            continue;
        const bool large = file.category == "large" || file.category == ".";
        for (const SizeCase& size : options.quick ? kQuickSizes : kTimedSizes) {
            // Every file at the viewer's size; the large ones at the cap too.
            if (!large && std::strcmp(size.name, "view1080") != 0)
                continue;
            const FittedSize fitted =
                FitToBox(document->width(), document->height(), size.box == 1080 ? 1920 : size.box, size.box, true);
            if (fitted.width <= 0 || fitted.height <= 0)
                continue;
            int differing = 0;
            if (!large) {
                const lunasvg::Bitmap whole = document->renderToBitmap(fitted.width, fitted.height, 0);
                for (int rows : kOddBandRows) {
                    const BandPlan plan = {(fitted.height + rows - 1) / rows, rows};
                    differing += !Same(whole, RenderInBands(*document, fitted.width, fitted.height, 0, plan, threads));
                }
                Emit({"parallel-same", file.category, file.name, size.name, std::to_string(fitted.width),
                      std::to_string(fitted.height), std::to_string(differing)});
                ++records;
                continue;
            }
            // Large: serial and parallel by turns, then the odd band heights.
            const int rounds = options.quick || size.box > 1080 ? 1 : 3;
            std::vector<double> serial, parallel;
            for (int round = 0; round < rounds; ++round) {
                double start = Now();
                const lunasvg::Bitmap whole = document->renderToBitmap(fitted.width, fitted.height, 0);
                serial.push_back(Now() - start);
                start = Now();
                const lunasvg::Bitmap banded = RenderPicture(*document, fitted.width, fitted.height, 0, threads);
                parallel.push_back(Now() - start);
                differing += !Same(whole, banded);
                if (round == 0)
                    for (int rows : kOddBandRows) {
                        const BandPlan plan = {(fitted.height + rows - 1) / rows, rows};
                        differing +=
                            !Same(whole, RenderInBands(*document, fitted.width, fitted.height, 0, plan, threads));
                    }
            }
            // What 4 and 8 threads would give, from the bands' times on one thread (at the viewer's size).
            std::string four = "", eight = "";
            if (size.box <= 1080) {
                four = Fixed(Makespan(BandTimes(*document, fitted.width, fitted.height, 4), 4) * 1e3, 1);
                eight = Fixed(Makespan(BandTimes(*document, fitted.width, fitted.height, 8), 8) * 1e3, 1);
            }
            Emit({"parallel", file.category, file.name, size.name, std::to_string(fitted.width),
                  std::to_string(fitted.height), std::to_string(threads.count),
                  std::to_string(PlanBands(fitted.width, fitted.height, threads.count).count),
                  Fixed(Median(serial) * 1e3, 1), Fixed(Median(parallel) * 1e3, 1), std::to_string(differing), four,
                  eight});
            ++records;
        }
        Progress("parallel: %s", file.name.c_str());
    }
    return records;
}
