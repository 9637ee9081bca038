// The compositors alone, in nanoseconds a pixel, against memcpy of the same source bytes.
#include "bench/sections.h"

#include "render/composite.h"
#include "render/source_file.h"
#include "tests/support/composite_straight.h"

#include <lunasvg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

namespace {

struct CompositeSize {
    const char* name;
    int width;
    int height;
};

// One picture both ways: premultiplied B, G, R, A as lunasvg renders it, and straight R, G, B, A as
// Bitmap::convertToRGBA makes of it.
struct RgbaPicture {
    std::string source;
    int width = 0;
    int height = 0;
    size_t stride = 0;
    std::vector<uint8_t> premultiplied;
    std::vector<uint8_t> pixels;
};

bool RenderStretched(const BenchFile& file, CompositeSize size, RgbaPicture* picture)
{
    const std::unique_ptr<lunasvg::Document> document = LoadSourceDocument(file.path.c_str());
    if (!document)
        return false;
    // Scaled separately in x and y: real content over exactly the pixels asked for.
    lunasvg::Bitmap bitmap = document->renderToBitmap(size.width, size.height, 0);
    if (bitmap.isNull())
        return false;
    picture->source = file.name;
    picture->width = size.width;
    picture->height = size.height;
    picture->stride = static_cast<size_t>(bitmap.stride());
    picture->premultiplied.assign(bitmap.data(), bitmap.data() + picture->stride * size.height);
    bitmap.convertToRGBA();
    picture->pixels.assign(bitmap.data(), bitmap.data() + picture->stride * size.height);
    return true;
}

// The worst case for every shortcut: colour and alpha random in every pixel.
void RandomPicture(CompositeSize size, RgbaPicture* picture)
{
    picture->source = "random alpha";
    picture->width = size.width;
    picture->height = size.height;
    picture->stride = static_cast<size_t>(size.width) * 4;
    picture->pixels.resize(picture->stride * size.height);
    picture->premultiplied.resize(picture->pixels.size());
    std::mt19937 generator(12345);
    for (size_t i = 0; i < picture->pixels.size(); i += 4) {
        const uint32_t bits = generator();
        std::memcpy(&picture->pixels[i], &bits, 4);
        // What a renderer could make of such a pixel: no colour above its alpha.
        const uint8_t alpha = picture->pixels[i + 3];
        for (int c = 0; c < 3; ++c)
            picture->premultiplied[i + c] = std::min(picture->pixels[i + c], alpha);
        picture->premultiplied[i + 3] = alpha;
    }
}

// Shares of transparent, opaque and partly covered pixels: what the shortcuts can use.
void AlphaShares(const RgbaPicture& picture, double* transparent, double* opaque)
{
    size_t clear = 0, solid = 0;
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.pixels.data() + picture.stride * y;
        for (int x = 0; x < picture.width; ++x) {
            clear += row[x * 4 + 3] == 0;
            solid += row[x * 4 + 3] == 255;
        }
    }
    const double count = static_cast<double>(picture.width) * picture.height;
    *transparent = clear / count;
    *opaque = solid / count;
}

int Measure(const CompositeSize& size, const RgbaPicture& picture, const BenchOptions& options)
{
    const size_t sourceBytes = picture.stride * picture.height;
    const size_t dstStride = DisplayRowStride(picture.width);
    // Both destinations are written once before timing, so that no first-touch page fault is counted.
    std::vector<uint8_t> display(dstStride * picture.height, 1);
    std::vector<uint8_t> copy(sourceBytes, 1);
    const uint8_t* straight = picture.pixels.data();
    const uint8_t* premultiplied = picture.premultiplied.data();
    auto composite = [&](bool fromPremultiplied, bool checkerboard) {
        const double start = Now();
        (fromPremultiplied ? CompositePremultipliedToDisplay : CompositeToDisplay)(
            fromPremultiplied ? premultiplied : straight, picture.stride, display.data(), dstStride, picture.width,
            picture.height, 0xFFFFFF, checkerboard, false, kCheckerCell);
        return Now() - start;
    };
    BenchOptions rounds = options;
    rounds.minReps = options.quick ? 1 : (size.width * size.height > 4000000 ? 5 : 15);
    rounds.maxReps = rounds.minReps;
    const std::vector<double> medians =
        MeasureInterleaved({[&] {
                                const double start = Now();
                                std::memcpy(copy.data(), straight, sourceBytes);
                                return Now() - start;
                            },
                            [&] { return composite(false, false); }, [&] { return composite(false, true); },
                            [&] { return composite(true, false); }, [&] { return composite(true, true); }},
                           rounds, nullptr);
    double transparent = 0, opaque = 0;
    AlphaShares(picture, &transparent, &opaque);
    const double pixels = static_cast<double>(picture.width) * picture.height;
    Emit({"composite", size.name, picture.source, std::to_string(picture.width), std::to_string(picture.height),
          Fixed(transparent, 3), Fixed(opaque, 3), Fixed(medians[0] * 1e9 / pixels, 4),
          Fixed(medians[1] * 1e9 / pixels, 4), Fixed(medians[2] * 1e9 / pixels, 4), Fixed(medians[3] * 1e9 / pixels, 4),
          Fixed(medians[4] * 1e9 / pixels, 4)});
    return 1;
}

// A few files of every category, spread over its sorted list.
std::vector<BenchFile> Spread(const std::vector<BenchFile>& files, int perCategory, bool skipLarge)
{
    std::vector<BenchFile> chosen;
    for (size_t i = 0; i < files.size();) {
        size_t end = i;
        while (end < files.size() && files[end].category == files[i].category)
            ++end;
        const size_t count = end - i;
        if (!(skipLarge && files[i].category == "large"))
            for (int k = 1; k <= perCategory && static_cast<size_t>(k) <= count; ++k)
                chosen.push_back(files[i + count * k / (perCategory + 1)]);
        i = end;
    }
    return chosen;
}

} // namespace

int RunCompositor(const std::vector<BenchFile>& files, const BenchOptions& options)
{
    const CompositeSize sizes[] = {options.quick ? CompositeSize{"1080p", 64, 36} : CompositeSize{"1080p", 1920, 1080},
                                   options.quick ? CompositeSize{"8k", 256, 256} : CompositeSize{"8k", 8192, 8192}};
    // The file list is sorted by name, so categories come in runs.
    int records = 0;
    for (const CompositeSize& size : sizes) {
        const bool huge = size.width * size.height > 4000000;
        // Rendering drawings of megabytes at 8192 x 8192 takes far longer than compositing them.
        for (const BenchFile& file : Spread(files, huge ? 1 : 2, huge)) {
            RgbaPicture picture;
            if (!RenderStretched(file, size, &picture))
                continue;
            records += Measure(size, picture, options);
        }
        RgbaPicture random;
        RandomPicture(size, &random);
        records += Measure(size, random, options);
        Progress("compositor: %s done", size.name);
    }
    return records;
}
