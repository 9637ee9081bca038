// Thumbnails asked for on several threads at once while a viewer window renders on the host's
// thread. The process is fresh, so the first text of each thread races the font set-up.
#include "viewer/viewer_fixture.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// FNV-1a over the pixels of a display bitmap, row by row without the padding.
uint64_t PixelHash(HBITMAP bitmap)
{
    DibView view;
    if (!ViewDib(bitmap, &view))
        return 0;
    uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < view.height; ++y) {
        const uint8_t* row = view.bits + static_cast<size_t>(y) * view.rowBytes;
        for (int i = 0; i < view.width * 3; ++i)
            hash = (hash ^ row[i]) * 1099511628211ull;
    }
    return hash;
}

uint64_t Thumbnail(const std::wstring& path, int size)
{
    std::wstring name = path;
    HBITMAP bitmap = ListGetPreviewBitmapW(&name[0], size, size, nullptr, 0);
    const uint64_t hash = bitmap ? PixelHash(bitmap) : 0;
    if (bitmap)
        DeleteObject(bitmap);
    return hash;
}

class ConcurrencyTest : public ViewerFixture {};

TEST_F(ConcurrencyTest, ThumbnailThreadsBesideAZoomingWindowGiveTheSamePictures)
{
    const char* text = "<text x='5' y='40' font-size='30' font-family='%s'%s>Race qg 123</text>";
    std::vector<std::wstring> files;
    // Liberation fonts are what the test machines have; Arial and the generic names find them
    // only on Windows.
    const char* fonts[][2] = {{"Liberation Sans", ""}, {"Liberation Serif", " font-weight='bold'"},
                              {"Liberation Mono", " font-style='italic'"}, {"Arial, Liberation Sans", ""}};
    for (int i = 0; i < 4; ++i) {
        char body[256];
        std::snprintf(body, sizeof(body), text, fonts[i][0], fonts[i][1]);
        files.push_back(dir_.Write(L"text" + std::to_wstring(i) + L".svg",
                                   Svg("300", "60", std::string("<rect width='300' height='60' fill='#fff'/>") + body)));
    }
    files.push_back(dir_.Write(L"shapes.svg", Drawing(200, 100, "<circle cx='50' cy='50' r='40' fill='#00f'/>")));
    files.push_back(dir_.Write(L"animated.svg", Drawing(100, 100, kAnimate)));
    const int sizes[] = {64, 96, 200};
    constexpr int kThreads = 4;
    constexpr int kThumbnailsPerThread = 600;

    // Every thread records what it got for each (file, size); all must agree with one render
    // made alone afterwards.
    struct Seen {
        uint64_t hash[6][3] = {};
        int mismatches = 0;
        int none = 0;
    };
    std::vector<Seen> seen(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kThumbnailsPerThread; ++i) {
                const int file = (i + t) % 6, size = (i / 6 + t) % 3;
                const uint64_t hash = Thumbnail(files[file], sizes[size]);
                Seen& mine = seen[t];
                if (hash == 0)
                    ++mine.none;
                else if (mine.hash[file][size] == 0)
                    mine.hash[file][size] = hash;
                else if (mine.hash[file][size] != hash)
                    ++mine.mismatches;
            }
        });
    }

    go = true;
    int windowSteps = 0;
    for (int round = 0; round < 60; ++round) {
        ASSERT_TRUE(Load(files[round % 4]));
        for (int step = 0; step < 5; ++step) {
            ApplyZoom(State(), viewer_, 1, 30, 20);
            ListLoadNextW(parent_, viewer_, &files[(round + step) % 6][0], 0);
            windowSteps += 2;
        }
        PixelAt(5, 5);
        ListCloseWindow(viewer_);
        viewer_ = nullptr;
        Pump();
    }
    for (std::thread& thread : threads)
        thread.join();

    int compared = 0;
    for (int file = 0; file < 6; ++file) {
        for (int size = 0; size < 3; ++size) {
            const uint64_t alone = Thumbnail(files[file], sizes[size]);
            ASSERT_NE(alone, 0u);
            for (const Seen& mine : seen) {
                if (mine.hash[file][size] != 0) {
                    EXPECT_EQ(mine.hash[file][size], alone) << "file " << file << " size " << sizes[size];
                    ++compared;
                }
            }
        }
    }
    for (const Seen& mine : seen) {
        EXPECT_EQ(mine.none, 0);
        EXPECT_EQ(mine.mismatches, 0);
    }
    // The race is only real if the text was drawn, which needs the fonts to be found.
    const std::wstring blank =
        dir_.Write(L"blank.svg", Svg("300", "60", "<rect width='300' height='60' fill='#fff'/>"));
    for (int file = 0; file < 4; ++file)
        EXPECT_NE(Thumbnail(files[file], 200), Thumbnail(blank, 200)) << "no text drawn in file " << file;
    std::printf("%d thumbnails on %d threads beside %d window renders; %d pictures compared\n",
                kThreads * kThumbnailsPerThread, kThreads, windowSteps, compared);
}

} // namespace
