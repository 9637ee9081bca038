// Filter effects at the viewer's size: drawings with a filter over 1920x1080 against the same drawing
// without it, so that the difference is what the filter costs (its layer, colour spaces and primitives).
#include "bench/sections.h"

#include <lunasvg.h>

#include <memory>
#include <string>

namespace {

// name labels the record; filter holds the primitives placed inside the filter element, empty for
// the drawing without one.
struct FilterCase {
    const char* name;
    const char* filter;
};

// The drawing: a full-size background and some shapes, the filter on a group holding all of them.
std::string Drawing(int width, int height, const char* filter)
{
    const std::string w = std::to_string(width), h = std::to_string(height);
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + w + "' height='" + h + "'>";
    // With an empty filter there is neither a filter element nor a filter attribute: the baseline
    // drawing. The region 0, 0, 1, 1 is in the default bounding-box units, so it is the group's
    // box.
    if (filter[0] != '\0')
        svg += std::string("<filter id='f' x='0' y='0' width='1' height='1'>") + filter + "</filter>";
    svg += std::string("<g") + (filter[0] != '\0' ? " filter='url(#f)'" : "") + ">";
    svg += "<rect width='" + w + "' height='" + h + "' fill='#dde4ee'/>";
    // Twelve circles spread by i * 163 modulo the width and i * 97 modulo the height, with radii
    // 40 to 139 and fills "#300" to "#861", read as three hex digits.
    for (int i = 0; i < 12; ++i) {
        svg += "<circle cx='" + std::to_string((i * 163) % width) + "' cy='" + std::to_string((i * 97) % height) +
               "' r='" + std::to_string(40 + i * 9) + "' fill='#" + std::to_string(300 + i * 51) + "'/>";
    }
    return svg + "</g></svg>";
}

double TimeRender(const lunasvg::Document& document, int width, int height)
{
    const double start = Now();
    lunasvg::Bitmap bitmap = document.renderToBitmap(width, height, 0);
    const double seconds = Now() - start;
    // A null bitmap counts as zero seconds.
    return bitmap.isNull() ? 0.0 : seconds;
}

} // namespace

int RunFilters(const std::vector<BenchFile>&, const BenchOptions& options)
{
    const int width = options.quick ? 64 : 1920;
    const int height = options.quick ? 36 : 1080;
    const FilterCase cases[] = {
        {"blur 1.5 (kernel)", "<feGaussianBlur stdDeviation='1.5'/>"},
        {"blur 10", "<feGaussianBlur stdDeviation='10'/>"},
        {"blur 100", "<feGaussianBlur stdDeviation='100'/>"},
        {"blur 10 in sRGB", "<feGaussianBlur stdDeviation='10' color-interpolation-filters='sRGB'/>"},
        {"drop shadow", "<feDropShadow dx='6' dy='8' stdDeviation='10'/>"},
    };
    // The plain drawing is parsed once and serves as the baseline for every case.
    const std::unique_ptr<lunasvg::Document> plain = lunasvg::Document::loadFromData(Drawing(width, height, ""));
    int written = 0;
    for (const FilterCase& c : cases) {
        Progress("filters: %s\n", c.name);
        const std::unique_ptr<lunasvg::Document> filtered =
            lunasvg::Document::loadFromData(Drawing(width, height, c.filter));
        if (!plain || !filtered)
            continue;
        int rounds = 0;
        // Filtered and plain renders alternate in each round; medians[0] is the filtered one,
        // medians[1] the plain one, both written in milliseconds.
        const std::vector<double> medians = MeasureInterleaved(
            {[&] { return TimeRender(*filtered, width, height); }, [&] { return TimeRender(*plain, width, height); }},
            options, &rounds);
        Emit({"filter", c.name, std::to_string(width), std::to_string(height), Fixed(medians[0] * 1e3, 3),
              Fixed(medians[1] * 1e3, 3), std::to_string(rounds)});
        ++written;
    }
    // Zero cases written, as when parsing fails, makes wmain exit with 1.
    return written;
}
