// Thumbnails on four threads beside a zooming window, under ThreadSanitizer: each of four threads
// parses, renders and composites a set of drawings over and over, text and filters included, so that
// the font set-up and the filters' colour tables at first use are raced; a fifth renders one drawing
// at changing sizes; a sixth parses a drawing with text, a pattern, a mask, a clip path, group
// opacity, <use>, markers, an image, an SVG image, a filter and a blend mode again and again and
// renders each in bands on three threads at once; a seventh and an eighth are a viewer window and
// its render worker, handing requests of changing sizes over through the mailbox, the window taking
// results now and then and every newer request cancelling the render on its way (in bands on three
// threads), until the window closes the mailbox in the middle of a render. Every picture must hash
// like the same picture rendered alone afterwards, and the window may only ever get the result of
// its newest request.
//
//   tsan_stress [iterations]    iterations a thumbnail thread (default 2000)
//
// Exits 0 when every hash matched; ThreadSanitizer reports races on its own (and exits 66).
#include "render/bands.h"
#include "render/cancel.h"
#include "render/composite.h"
#include "render/drawing.h"
#include "render/render_mailbox.h"
#include "render/source.h"

#include <lunasvg.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

const char* const kDrawings[] = {
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="60"><text x="4" y="40" font-family="sans-serif" font-size="30" fill="#123">Thumb</text></svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="80"><rect width="80" height="80" rx="9" fill="#eee"/><text x="40" y="50" text-anchor="middle" font-family="serif" font-weight="bold" font-size="28">Ag</text><text x="2" y="76" font-family="monospace" font-size="9">mono 0123</text></svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><defs><linearGradient id="g"><stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue" stop-opacity="0.3"/></linearGradient></defs><circle cx="32" cy="32" r="30" fill="url(#g)" stroke="#000" stroke-dasharray="3 2"/><text x="32" y="36" text-anchor="middle" font-size="12" font-style="italic">round</text></svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" viewBox="0 0 10 5"><path d="M0 5L5 0L10 5Z" fill="green" opacity="0.6"/><rect x="1" y="1" width="3" height="2" fill="orange"/></svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="90" height="40"><style>text{font-family:sans-serif;font-size:14px}</style><text x="2" y="16">plain <tspan font-weight="bold" fill="crimson">bold</tspan></text><text x="2" y="34" letter-spacing="2" font-family="Liberation Serif">Serif</text></svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="60"><filter id="f"><feGaussianBlur in="SourceAlpha" stdDeviation="3"/><feOffset dx="2" dy="3"/><feComponentTransfer><feFuncA type="table" tableValues="0 0.6"/></feComponentTransfer><feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter><rect x="10" y="10" width="50" height="30" rx="6" fill="#3a7" filter="url(#f)"/><circle cx="55" cy="35" r="18" fill="#f80" style="mix-blend-mode:multiply" filter="saturate(30%) blur(1px)"/></svg>)svg",
    // Kerned pairs, a text path, decoration lines and a halo: every thread reads the kerning subtables
    // of the faces it shares, which a face finds once, when it is loaded.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80"><path id="p" d="M10 60 Q60 0 110 60" fill="none"/><text font-family="sans-serif" font-size="16" text-decoration="underline" paint-order="stroke" stroke="#fff" stroke-width="3"><textPath href="#p">AVATAR Wave</textPath></text><text x="4" y="76" font-size="12" font-weight="300">To<tspan baseline-shift="super">Vy</tspan> WAY</text></svg>)svg",
};
constexpr size_t kDrawingCount = sizeof(kDrawings) / sizeof(kDrawings[0]);
// The zooming window shows the text-heavy second drawing in boxes of these sides.
constexpr size_t kZoomDrawing = 1;
constexpr int kZoomSides[] = {24, 37, 61, 96, 150, 233, 360, 512, 300, 180, 110, 70, 40};
constexpr int kThumbnailSide = 96;
constexpr int kThumbnailThreads = 4;

// Rendered in bands: everything that draws through a layer, a tile, glyphs or an image.
const char kBandDrawing[] =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="97" height="61">
<defs><linearGradient id="g" x2="0.3" y2="1"><stop offset="0" stop-color="#f40"/><stop offset="1" stop-color="#04f" stop-opacity="0.4"/></linearGradient>
<pattern id="p" width="7.3" height="5.1" patternUnits="userSpaceOnUse" patternTransform="rotate(17)"><circle cx="3" cy="2.5" r="2.2" fill="url(#g)"/></pattern>
<mask id="m"><rect width="97" height="61" fill="#fff"/><circle cx="48" cy="30" r="17" fill="#333"/></mask>
<clipPath id="c"><path d="M3 3Q90 0 80 58T5 40Z"/></clipPath>
<marker id="k" markerWidth="6" markerHeight="6" refX="3" refY="3" orient="auto"><path d="M0 0L6 3L0 6z" fill="#909"/></marker>
<g id="u"><ellipse rx="6.3" ry="2.9" fill="url(#g)" stroke="#000" stroke-dasharray="1.3 0.9"/></g></defs>
<rect x="1.3" y="0.7" width="94" height="59.2" fill="url(#p)" mask="url(#m)"/>
<g opacity="0.55" clip-path="url(#c)"><rect width="97" height="61" fill="url(#g)"/><path d="M0 61C30 -20 60 80 97 0" stroke="#222" stroke-width="3.1" fill="none"/></g>
<use xlink:href="#u" x="20.4" y="47.7"/><use xlink:href="#u" x="71.1" y="12.2"/>
<polyline points="8,9 30,21 41,6 60,19" fill="none" stroke="#0a0" marker-mid="url(#k)" marker-end="url(#k)"/>
<text x="6" y="38" font-family="sans-serif" font-size="15.3" stroke="#f80" stroke-width="0.4">Band Ag</text>
<filter id="b" x="-0.5" y="-0.5" width="2" height="2"><feGaussianBlur stdDeviation="2.3"/><feOffset dx="1.5" dy="2"/></filter><circle cx="30" cy="14" r="9" fill="#a50" filter="url(#b)"/><rect x="40" y="20" width="30" height="25" fill="#39f" style="mix-blend-mode:multiply"/><image x="2" y="44" width="31" height="16" href="data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHdpZHRoPSIyMCIgaGVpZ2h0PSIxMiI+PGcgb3BhY2l0eT0iMC43Ij48Y2lyY2xlIGN4PSI4IiBjeT0iNiIgcj0iNSIgZmlsbD0iI2MwYyIvPjxyZWN0IHg9IjkiIHk9IjIiIHdpZHRoPSI5IiBoZWlnaHQ9IjgiIGZpbGw9IiMwY2MiLz48L2c+PC9zdmc+"/>
<image x="60.2" y="33.1" width="31.7" height="21.3" preserveAspectRatio="none" xlink:href="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAYAAACddGYaAAAAH0lEQVR4nGNgYDjx/7/GiQaGgBP/Gf4DOQxAzn8gBwCjBw2aFAr5rAAAAABJRU5ErkJggg=="/>
</svg>)svg";
constexpr int kBandWidth = 531;
constexpr int kBandHeight = 334;
constexpr BandPlan kBandPlan = {12, 28};
constexpr int kBandThreads = 3;

uint64_t Hash(const uint8_t* bytes, size_t size)
{
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

struct Rendering {
    bool rendered;
    int width, height;
    uint64_t hash;
    // Pixels that are not the white background: text that found no font leaves none.
    size_t inked;
};

bool operator==(const Rendering& a, const Rendering& b)
{
    return a.rendered == b.rendered && a.width == b.width && a.height == b.height && a.hash == b.hash;
}

// Parse, fit, render and composite over white as the thumbnail path does.
Rendering Render(const char* svg, int side)
{
    const uint32_t size = static_cast<uint32_t>(std::strlen(svg));
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    std::memcpy(bytes.get(), svg, size);
    int width = 0, height = 0;
    lunasvg::Bitmap bitmap;
    try {
        bitmap = RenderDrawing(std::move(bytes), size, FittedPicture(side, side, true), &width, &height);
    } catch (...) {
        return {false, 0, 0, 0, 0};
    }
    if (bitmap.isNull())
        return {false, width, height, 0, 0};
    const size_t stride = DisplayRowStride(bitmap.width());
    std::vector<uint8_t> display(stride * bitmap.height(), 0);
    CompositePremultipliedToDisplay(bitmap.data(), static_cast<size_t>(bitmap.stride()), display.data(), stride,
                                    bitmap.width(), bitmap.height(), 0x00FFFFFF, false, false);
    size_t inked = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width() * 3; ++x)
            inked += display[y * stride + x] != 255;
    return {true, width, height, Hash(display.data(), display.size()), inked / 3};
}

// What one thread saw: every distinct picture per drawing and side, and how many renders it made.
struct Seen {
    std::map<std::pair<size_t, int>, std::vector<Rendering>> pictures;
    long renders = 0;
};

void Record(Seen* seen, size_t drawing, int side, const Rendering& picture)
{
    std::vector<Rendering>& list = seen->pictures[{drawing, side}];
    for (const Rendering& p : list)
        if (p == picture)
            return;
    list.push_back(picture);
}

bool RunOnStdThreads(int count, void (*body)(void*), void* context)
{
    std::vector<std::thread> others;
    for (int i = 1; i < count; ++i)
        others.emplace_back(body, context);
    body(context);
    for (std::thread& thread : others)
        thread.join();
    return true;
}

// A fresh document each time, so that the state lunasvg computes on first use is computed anew
// before every banded render.
uint64_t RenderBandDrawing(bool banded)
{
    const std::unique_ptr<lunasvg::Document> document = lunasvg::Document::loadFromData(kBandDrawing);
    if (!document)
        return 0;
    BandThreads threads;
    threads.count = kBandThreads;
    threads.run = RunOnStdThreads;
    const lunasvg::Bitmap bitmap = banded ? RenderInBands(*document, kBandWidth, kBandHeight, 0, kBandPlan, threads)
                                          : document->renderToBitmap(kBandWidth, kBandHeight, 0);
    if (bitmap.isNull())
        return 0;
    return Hash(bitmap.data(), static_cast<size_t>(bitmap.stride()) * bitmap.height());
}

// The worker's side of a window's renders: the band drawing at the side asked for, in bands on
// three threads, under the mailbox's cancel flag.
struct SideRequest {
    int side = 0;
};

struct SideResult {
    int side = 0;
    // 0 when the render gave no picture (it was cancelled).
    uint64_t hash = 0;
};

using SideMailbox = RenderMailbox<SideRequest, SideResult>;

uint64_t RenderBandDrawingAt(int side)
{
    std::unique_ptr<lunasvg::Document> document;
    try {
        document = lunasvg::Document::loadFromData(kBandDrawing);
    } catch (...) {
        return 0;
    }
    if (!document)
        return 0;
    BandThreads threads;
    threads.count = kBandThreads;
    threads.run = RunOnStdThreads;
    const lunasvg::Bitmap bitmap = RenderPicture(*document, side, side * kBandHeight / kBandWidth, 0, threads);
    if (bitmap.isNull())
        return 0;
    return Hash(bitmap.data(), static_cast<size_t>(bitmap.stride()) * bitmap.height());
}

struct HandOver {
    SideMailbox mailbox;
    // What the window saw and what it checked.
    std::atomic<unsigned> newest{0};
    std::atomic<long> notified{0};
    // Set once Close has returned, after which no notice may come.
    std::atomic<bool> closed{false};
    std::atomic<long> lateNotices{0};
    std::atomic<long> finished{0};
    std::vector<SideResult> taken;
    long staleTaken = 0;
};

void RenderWorkerLoop(HandOver* handOver)
{
    SideRequest request;
    unsigned generation = 0;
    while (handOver->mailbox.Next(&request, &generation)) {
        SideResult result;
        result.side = request.side;
        {
            const CancelScope scope(handOver->mailbox.Cancel());
            result.hash = RenderBandDrawingAt(request.side);
        }
        ++handOver->finished;
        handOver->mailbox.Finish(std::move(result), generation, [handOver](unsigned done) {
            ++handOver->notified;
            if (handOver->closed.load() || done > handOver->newest.load())
                ++handOver->lateNotices;
        });
    }
}

// The window's side: a request of another size now and then, results taken between them, and the
// last request's picture waited for; then a request left running when the mailbox closes.
void WindowLoop(HandOver* handOver, long requests)
{
    static const int kSides[] = {531, 97, 260, 333, 177, 61, 720, 410};
    for (long i = 0; i < requests; ++i) {
        const unsigned generation = handOver->newest.load() + 1;
        handOver->newest.store(generation);
        handOver->mailbox.Submit(SideRequest{kSides[i % std::size(kSides)]}, generation);
        // Now and then until the picture is there, else a moment or not at all.
        handOver->mailbox.WaitForResult(std::chrono::milliseconds(i % 4 == 3 ? 5000 : i % 5 * 10));
        if (std::optional<SideResult> result = handOver->mailbox.Take()) {
            if (result->side != kSides[i % std::size(kSides)])
                ++handOver->staleTaken;
            handOver->taken.push_back(*result);
        }
    }
    handOver->mailbox.WaitForResult(std::chrono::seconds(60));
    if (std::optional<SideResult> result = handOver->mailbox.Take())
        handOver->taken.push_back(*result);
    handOver->newest.store(handOver->newest.load() + 1);
    handOver->mailbox.Submit(SideRequest{1500}, handOver->newest.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    handOver->mailbox.Close();
    handOver->closed.store(true);
}

} // namespace

int main(int argc, char** argv)
{
    const long iterations = argc > 1 ? std::atol(argv[1]) : 2000;
    std::atomic<int> ready{0};
    std::atomic<bool> thumbnailsDone{false};
    Seen seen[kThumbnailThreads + 1];

    // All seven start together, before anything has loaded a font; the worker waits for requests.
    auto waitForAll = [&] {
        ready.fetch_add(1);
        while (ready.load() < kThumbnailThreads + 3)
            std::this_thread::yield();
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThumbnailThreads; ++t)
        threads.emplace_back([&, t] {
            waitForAll();
            for (long i = 0; i < iterations; ++i) {
                const size_t drawing = static_cast<size_t>(i + t) % kDrawingCount;
                Record(&seen[t], drawing, kThumbnailSide, Render(kDrawings[drawing], kThumbnailSide));
                ++seen[t].renders;
            }
        });
    std::vector<uint64_t> bandHashes;
    std::thread bands([&] {
        waitForAll();
        for (long i = 0; i < iterations / 20 + 1; ++i)
            bandHashes.push_back(RenderBandDrawing(true));
    });
    HandOver handOver;
    std::thread worker([&] { RenderWorkerLoop(&handOver); });
    std::thread window([&] {
        waitForAll();
        WindowLoop(&handOver, iterations / 5 + 8);
    });
    std::thread zoom([&] {
        waitForAll();
        for (size_t i = 0; !thumbnailsDone.load() || i < std::size(kZoomSides); ++i) {
            const int side = kZoomSides[i % std::size(kZoomSides)];
            Record(&seen[kThumbnailThreads], kZoomDrawing, side, Render(kDrawings[kZoomDrawing], side));
            ++seen[kThumbnailThreads].renders;
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    thumbnailsDone.store(true);
    zoom.join();
    bands.join();
    window.join();
    worker.join();

    // The same pictures rendered alone, one at a time.
    int mismatches = 0;
    long renders = 0;
    for (int t = 0; t <= kThumbnailThreads; ++t) {
        renders += seen[t].renders;
        for (const auto& [key, pictures] : seen[t].pictures) {
            const Rendering solo = Render(kDrawings[key.first], key.second);
            for (const Rendering& p : pictures)
                if (!(p == solo)) {
                    ++mismatches;
                    std::printf("thread %d, drawing %zu in %d: %dx%d hash %016llx, alone %dx%d hash %016llx\n", t,
                                key.first, key.second, p.width, p.height, static_cast<unsigned long long>(p.hash),
                                solo.width, solo.height, static_cast<unsigned long long>(solo.hash));
                }
        }
    }
    const uint64_t bandAlone = RenderBandDrawing(false);
    for (uint64_t hash : bandHashes)
        if (hash != bandAlone) {
            ++mismatches;
            std::printf("banded picture hash %016llx, whole alone %016llx\n", static_cast<unsigned long long>(hash),
                        static_cast<unsigned long long>(bandAlone));
        }
    std::printf("%zu banded renders on %d threads each\n", bandHashes.size(), kBandThreads);
    // The window's results: each of its newest request, each picture the one rendered alone; the
    // last wait must have brought one.
    std::map<int, uint64_t> alone;
    for (const SideResult& result : handOver.taken) {
        if (!alone.count(result.side))
            alone[result.side] = RenderBandDrawingAt(result.side);
        if (result.hash != alone[result.side]) {
            ++mismatches;
            std::printf("handed-over picture %d wide: hash %016llx, alone %016llx\n", result.side,
                        static_cast<unsigned long long>(result.hash),
                        static_cast<unsigned long long>(alone[result.side]));
        }
    }
    if (handOver.staleTaken || handOver.lateNotices || handOver.taken.empty()) {
        ++mismatches;
        std::printf("hand-over: %ld stale results taken, %ld notices after closing, %zu taken\n",
                    handOver.staleTaken, handOver.lateNotices.load(), handOver.taken.size());
    }
    std::printf("hand-over: %u requests, %ld renders ended, %ld notices, %zu results taken\n", handOver.newest.load(),
                handOver.finished.load(), handOver.notified.load(), handOver.taken.size());
    for (size_t d = 0; d < kDrawingCount; ++d) {
        const Rendering solo = Render(kDrawings[d], kThumbnailSide);
        std::printf("drawing %zu: %dx%d, %zu pixels not white\n", d, solo.width, solo.height, solo.inked);
    }
    // The first drawing is nothing but text: without a font it would stay white.
    const bool textDrawn = Render(kDrawings[0], kThumbnailSide).inked > 0;
    std::printf("%ld renders on %d threads, %d differed from the render alone, text %s\n", renders,
                kThumbnailThreads + 1, mismatches, textDrawn ? "drawn" : "NOT drawn (no font found)");
    return mismatches == 0 && textDrawn ? 0 : 1;
}
