// The two render paths against lunasvg alone, step by step, and the peak memory of one render at the cap.
#include "bench/sections.h"

#include "render/composite.h"
#include "render/fit.h"
#include "render/raster.h"
#include "render/source.h"
#include "render/source_file.h"

#include <windows.h>

#include <psapi.h>

#include <lunasvg.h>

#include <cstdio>
#include <memory>

namespace {

struct PathCase {
    const char* name;
    int boxWidth;
    int boxHeight;
    bool allowEnlarge;
    // The viewer's default setting shows the checkerboard; thumbnails always go on white.
    bool checkerboard;
};

const PathCase kPathCases[] = {
    {"thumb96", 96, 96, true, false},
    {"thumb256", 256, 256, true, false},
    {"view1080", 1920, 1080, false, true},
};

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Times the whole RenderToDisplayBitmap call, from the file read to the finished DIB. It is the
// "ours" column of each path record, and the width and height it writes back go unused.
double TimeOurs(const BenchFile& file, const PathCase& c)
{
    int width = 0, height = 0;
    const double start = Now();
    DisplayOptions options;
    options.checkerboard = c.checkerboard;
    options.allowEnlarge = c.allowEnlarge;
    HBITMAP bitmap = RenderToDisplayBitmap(file.path.c_str(), c.boxWidth, c.boxHeight, options, &width, &height);
    const double seconds = Now() - start;
    // The bitmap is the caller's from here on; deleting it is the host's time, not ours.
    if (bitmap)
        DeleteObject(bitmap);
    return seconds;
}

// The same work in lunasvg alone: parse bytes already in memory, render at the fitted size, release.
double TimeFloor(const uint8_t* bytes, uint32_t size, FittedSize fitted)
{
    // The caller has already read the file and skipped any BOM, so this floor has no read or BOM
    // step. The positive-size check matches the one RunRenderPaths applies before it runs any
    // case.
    const double start = Now();
    {
        std::unique_ptr<lunasvg::Document> document =
            lunasvg::Document::loadFromData(reinterpret_cast<const char*>(bytes), size);
        if (document) {
            const float width = document->width();
            const float height = document->height();
            if (width > 0 && height > 0) {
                // The bitmap is never read. Its destructor runs at the closing brace before the
                // clock is read again, so freeing its pixels is part of the floor's time, just as
                // the release step is part of ours.
                lunasvg::Bitmap rendered = document->renderToBitmap(fitted.width, fitted.height, 0);
            }
        }
    }
    return Now() - start;
}

// The stages are indexes into TimeStages' marks: the time of stage i is mark[i + 1] minus mark[i],
// and kStageCount doubles as the size of kStageNames.
enum Stage { kRead, kBom, kParse, kRender, kDib, kComposite, kRelease, kStageCount };
const char* const kStageNames[kStageCount] = {"read", "bom", "parse", "render", "dib", "composite", "release"};

// RenderToDisplayBitmap taken apart, with the clock read between its steps.
double TimeStages(const BenchFile& file, const PathCase& c, std::vector<double>* stages)
{
    double mark[kStageCount + 1];
    mark[0] = Now();
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = ReadWholeFile(file.path.c_str(), kMaxDrawingTextSize, &size);
    mark[1] = Now();
    const uint32_t skip = bytes ? Utf8BomLength(bytes.get(), size) : 0;
    mark[2] = Now();
    std::unique_ptr<lunasvg::Document> document;
    if (bytes)
        document = lunasvg::Document::loadFromData(reinterpret_cast<const char*>(bytes.get()) + skip, size - skip);
    // The file bytes are freed as soon as parsing is done, the same as in the real path. The
    // buffer's free therefore falls before the render is timed.
    bytes.reset();
    // The early return leaves stages empty. RunRenderPaths keeps only samples with kStageCount
    // entries, so a failed parse never enters the stage medians.
    if (!document)
        return 0.0;
    // The drawing is fitted from the parsed document's own size with the case's box, the same call
    // RunRenderPaths makes to size the floor's render.
    const FittedSize fitted = FitToBox(document->width(), document->height(), c.boxWidth, c.boxHeight, c.allowEnlarge);
    mark[4] = Now();
    lunasvg::Bitmap rendered = document->renderToBitmap(fitted.width, fitted.height, 0);
    // The document is dropped before mark[5] is read, so tearing it down is counted in the render
    // stage.
    document.reset();
    mark[5] = Now();
    void* bits = nullptr;
    HBITMAP bitmap = CreateDisplayBitmap(fitted.width, fitted.height, &bits);
    mark[6] = Now();
    // If CreateDisplayBitmap fails, nothing is composited and the composite stage is only the cost
    // of two clock reads. The result is still recorded.
    if (bitmap)
        CompositePremultipliedToDisplay(rendered.data(), static_cast<size_t>(rendered.stride()),
                                        static_cast<uint8_t*>(bits), DisplayRowStride(fitted.width), fitted.width,
                                        fitted.height, kWhite, c.checkerboard, false);
    mark[7] = Now();
    // Assigning an empty Bitmap frees the render's pixels, and that free is the release stage. The
    // DIB deletion below falls after the last mark and is in no stage, just as TimeOurs leaves
    // deletion off its clock.
    rendered = lunasvg::Bitmap();
    mark[8] = Now();
    if (bitmap)
        DeleteObject(bitmap);
    stages->resize(kStageCount);
    for (int i = 0; i < kStageCount; ++i)
        (*stages)[i] = mark[i + 1] - mark[i];
    return mark[kStageCount] - mark[0];
}

} // namespace

int RunRenderPaths(const std::vector<BenchFile>& files, const BenchOptions& options)
{
    int records = 0;
    size_t done = 0;
    for (const BenchFile& file : files) {
        ++done;
        uint32_t size = 0;
        // The bytes stay alive for every case of this file, so TimeFloor parses the same buffer
        // from memory each round.
        const std::unique_ptr<uint8_t[]> bytes = ReadWholeFile(file.path.c_str(), kMaxDrawingTextSize, &size);
        const uint32_t skip = bytes ? Utf8BomLength(bytes.get(), size) : 0;
        std::unique_ptr<lunasvg::Document> document;
        if (bytes)
            document = lunasvg::Document::loadFromData(reinterpret_cast<const char*>(bytes.get()) + skip, size - skip);
        const float width = document ? document->width() : 0.0f;
        const float height = document ? document->height() : 0.0f;
        document.reset();
        // The negated comparisons also reject a NaN size. Such a file gets one path-none record
        // and no cases.
        if (!(width > 0.0f) || !(height > 0.0f)) {
            Emit({"path-none", file.category, file.name, std::to_string(file.bytes)});
            continue;
        }
        for (const PathCase& c : kPathCases) {
            const FittedSize fitted = FitToBox(width, height, c.boxWidth, c.boxHeight, c.allowEnlarge);
            if (fitted.width <= 0 || fitted.height <= 0)
                continue;
            // The third measurement appends one sample here each time MeasureInterleaved calls it.
            // The number of samples therefore follows that function's rounds.
            std::vector<std::vector<double>> stageSamples;
            int rounds = 0;
            const std::vector<double> medians = MeasureInterleaved(
                {[&] { return TimeOurs(file, c); }, [&] { return TimeFloor(bytes.get() + skip, size - skip, fitted); },
                 [&] {
                     std::vector<double> stages;
                     const double total = TimeStages(file, c, &stages);
                     stageSamples.push_back(stages);
                     return total;
                 }},
                options, &rounds);
            // medians[0] and medians[1] are ours and the floor in milliseconds. The third median
            // is not emitted, because its steps are reported in the stages record.
            Emit({"path", file.category, file.name, std::to_string(file.bytes), c.name, std::to_string(fitted.width),
                  std::to_string(fitted.height), Fixed(medians[0] * 1e3, 4), Fixed(medians[1] * 1e3, 4),
                  std::to_string(rounds)});
            // Each stage gets its own median over the rounds. Stage medians therefore need not add
            // up to a median total.
            std::vector<std::string> stageRecord = {"stages", file.category, file.name, c.name};
            for (int s = 0; s < kStageCount; ++s) {
                std::vector<double> values;
                for (const auto& sample : stageSamples)
                    if (sample.size() == kStageCount)
                        values.push_back(sample[s]);
                stageRecord.push_back(Fixed(Median(values) * 1e3, 4));
            }
            Emit(stageRecord);
            // Each counted case writes two records, path and stages, but adds one to the count.
            // Neither path-none records nor the header are counted.
            ++records;
        }
        // With 60 files, progress is reported after files 25, 50 and 60.
        if (done % 25 == 0 || done == files.size())
            Progress("render paths: %zu of %zu files", done, files.size());
    }
    // The stage-names header is emitted once, after every stages record, and lists the names in
    // the order of their columns.
    std::vector<std::string> header = {"stage-names"};
    for (const char* name : kStageNames)
        header.push_back(name);
    Emit(header);
    return records;
}

// Runs in a fresh process of this program. Its warm-up render keeps one-time setup out of the
// measured render's memory.
int PeakMemoryChild(const std::wstring& path, int box)
{
    // One small render first: whatever lunasvg and GDI set up once is not the render's memory.
    int width = 0, height = 0;
    DisplayOptions enlarging;
    enlarging.allowEnlarge = true;
    HBITMAP warm = RenderToDisplayBitmap(path.c_str(), 64, 64, enlarging, &width, &height);
    if (warm)
        DeleteObject(warm);

    PROCESS_MEMORY_COUNTERS before = {}, after = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before));
    // The options that allow enlarging are used again, so a small drawing is fitted up to the box
    // as well.
    HBITMAP bitmap = RenderToDisplayBitmap(path.c_str(), box, box, enlarging, &width, &height);
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after));
    // A failed render returns 1 and prints nothing. RunPeakMemory's sscanf then fails and it
    // writes no record.
    if (!bitmap)
        return 1;
    DeleteObject(bitmap);
    // Wine's peak working set is the kernel's high-water mark of resident memory; its peak commit
    // is only the current value, so the working set is what can be trusted here.
    std::printf("peak-child\t%d\t%d\t%llu\t%llu\t%llu\n", width, height,
                static_cast<unsigned long long>(before.WorkingSetSize),
                static_cast<unsigned long long>(before.PeakWorkingSetSize),
                static_cast<unsigned long long>(after.PeakWorkingSetSize));
    std::fflush(stdout);
    return 0;
}

int RunPeakMemory(const std::vector<BenchFile>& files, const BenchOptions& options)
{
    // The box is the size cap, or 256 in quick mode.
    const int box = options.quick ? 256 : kMaxRenderSide;
    // A square drawing fills the whole cap; icons are square.
    const std::vector<BenchFile> candidates = FilesOf(files, {"icons"});
    // Points into candidates, which lives until the function returns. The first icon with a
    // positive fitted size is kept as a fallback, and the first that fits exactly box by box
    // replaces it and ends the search.
    const BenchFile* chosen = nullptr;
    for (const BenchFile& file : candidates) {
        const std::unique_ptr<lunasvg::Document> document = LoadSourceDocument(file.path.c_str());
        if (!document)
            continue;
        const FittedSize fitted = FitToBox(document->width(), document->height(), box, box, true);
        if (!chosen && fitted.width > 0 && fitted.height > 0)
            chosen = &file;
        if (fitted.width == box && fitted.height == box) {
            chosen = &file;
            break;
        }
    }
    if (!chosen)
        return 0;
    Progress("peak memory: %s at %d", chosen->name.c_str(), box);
    // The child is started with the box and the quoted path, and its standard output comes back as
    // the record to parse.
    const std::string output = RunSelf(L"--peak-child " + std::to_wstring(box) + L" \"" + chosen->path + L"\"");
    int width = 0, height = 0;
    unsigned long long baseline = 0, peakBefore = 0, peakAfter = 0;
    // All five fields must parse. Otherwise no peak record is written and 0 is returned.
    if (std::sscanf(output.c_str(), "peak-child %d %d %llu %llu %llu", &width, &height, &baseline, &peakBefore,
                    &peakAfter) != 5)
        return 0;
    Emit({"peak", chosen->category, chosen->name, std::to_string(chosen->bytes), std::to_string(width),
          std::to_string(height), std::to_string(baseline), std::to_string(peakBefore), std::to_string(peakAfter)});
    return 1;
}
