// Every recursive path of lunasvg at its bound and one step beyond it: the deepest drawing of each
// renders within the stack a render is sized for, and one step deeper gives no picture, neither as
// a thumbnail on a 1 MB thread (as the file manager asks) nor in a viewer window.
#include "render/large_stack.h"
#include "render/raster.h"

#include "viewer/viewer_fixture.h"

#include <lunasvg.h>
#include <malloc.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>

namespace {

using Generator = std::function<std::string(int)>;

std::string Repeat(int count, const std::function<std::string(int)>& piece)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += piece(i);
    return text;
}

std::string Id(const char* prefix, int i)
{
    return prefix + std::to_string(i);
}

// A drawing of n steps down each path: nesting in the text, or a chain of references among
// shallow elements, each referring to the next.
const struct Path {
    const char* name;
    Generator drawing;
} kPaths[] = {
    {"nested groups",
     [](int n) {
         return Repeat(n, [](int) { return "<g>"; }) + "<rect width='64' height='64'/>" +
                Repeat(n, [](int) { return "</g>"; });
     }},
    {"nested groups with opacity",
     [](int n) {
         return Repeat(n, [](int) { return "<g opacity='0.99'>"; }) + "<rect width='64' height='64'/>" +
                Repeat(n, [](int) { return "</g>"; });
     }},
    {"nested filtered groups",
     [](int n) {
         return "<filter id='f'><feOffset dx='1'/></filter>" +
                Repeat(n, [](int) { return "<g filter='url(#f)'>"; }) + "<rect width='64' height='64'/>" +
                Repeat(n, [](int) { return "</g>"; });
     }},
    {"nested svg of percent sizes",
     [](int n) {
         return Repeat(n, [](int) { return "<svg width='100%' height='100%'>"; }) +
                "<rect width='64' height='64'/>" + Repeat(n, [](int) { return "</svg>"; });
     }},
    {"nested tspans",
     [](int n) {
         return "<text y='40' font-family='Liberation Sans' font-size='20'>" +
                Repeat(n, [](int) { return "<tspan>a"; }) + Repeat(n, [](int) { return "</tspan>"; }) + "</text>";
     }},
    {"use of a group that uses the next",
     [](int n) {
         return "<defs><rect id='u0' width='64' height='64'/>" + Repeat(n, [](int i) {
                    return "<g id='" + Id("u", i) + "'><use href='#" + Id("u", i - 1) + "'/></g>";
                }) + "</defs><use href='#" + Id("u", n) + "'/>";
     }},
    {"use of a symbol that uses the next",
     [](int n) {
         return "<defs><rect id='s0' width='64' height='64'/>" + Repeat(n, [](int i) {
                    return "<symbol id='" + Id("s", i) + "'><use href='#" + Id("s", i - 1) + "'/></symbol>";
                }) + "</defs><use href='#" + Id("s", n) + "'/>";
     }},
    {"clip paths clipped by the next",
     [](int n) {
         return "<clipPath id='c0'><rect width='64' height='64'/></clipPath>" + Repeat(n, [](int i) {
                    return "<clipPath id='" + Id("c", i) + "' clip-path='url(#" + Id("c", i - 1) +
                           ")'><rect width='64' height='64'/></clipPath>";
                }) + "<rect width='64' height='64' clip-path='url(#" + Id("c", n) + ")'/>";
     }},
    {"clip paths whose child is clipped by the next",
     [](int n) {
         return "<clipPath id='d0'><rect width='64' height='64'/></clipPath>" + Repeat(n, [](int i) {
                    return "<clipPath id='" + Id("d", i) + "'><rect width='64' height='64' clip-path='url(#" +
                           Id("d", i - 1) + ")'/></clipPath>";
                }) + "<rect width='64' height='64' clip-path='url(#" + Id("d", n) + ")'/>";
     }},
    {"masks masked by the next",
     [](int n) {
         return "<mask id='m0'><rect width='64' height='64' fill='white'/></mask>" + Repeat(n, [](int i) {
                    return "<mask id='" + Id("m", i) + "' mask='url(#" + Id("m", i - 1) +
                           ")'><rect width='64' height='64' fill='white'/></mask>";
                }) + "<rect width='64' height='64' mask='url(#" + Id("m", n) + ")'/>";
     }},
    {"markers whose paths carry the next marker",
     [](int n) {
         return "<marker id='k0'><path d='M0 0 L2 2' stroke='black'/></marker>" + Repeat(n, [](int i) {
                    return "<marker id='" + Id("k", i) + "'><path d='M0 0 L2 2' stroke='black' marker-start='url(#" +
                           Id("k", i - 1) + ")'/></marker>";
                }) + "<path d='M8 8 L60 60' stroke='black' marker-start='url(#" + Id("k", n) + ")'/>";
     }},
    {"patterns filled with the next pattern",
     [](int n) {
         return "<pattern id='p0' width='8' height='8' patternUnits='userSpaceOnUse'><rect width='4' "
                "height='4'/></pattern>" +
                Repeat(n, [](int i) {
                    return "<pattern id='" + Id("p", i) +
                           "' width='8' height='8' patternUnits='userSpaceOnUse'><rect width='8' height='8' "
                           "fill='url(#" + Id("p", i - 1) + ")'/></pattern>";
                }) +
                "<rect width='64' height='64' fill='url(#" + Id("p", n) + ")'/>";
     }},
    {"style sheet selector of :not( nested",
     [](int n) {
         return "<style>rect" + Repeat(n, [](int) { return ":not("; }) + ".x" +
                Repeat(n, [](int) { return ")"; }) + " { fill: #ff0000 }</style><rect width='64' height='64'/>";
     }},
    {"SVG image of nested groups",
     [](int n) {
         // Percent-encoded: '<' %3C, '>' %3E, '#' %23.
         std::string image = "%3Csvg xmlns='http://www.w3.org/2000/svg' width='64' height='64'%3E" +
                             Repeat(n, [](int) { return "%3Cg%3E"; }) + "%3Crect width='64' height='64'/%3E" +
                             Repeat(n, [](int) { return "%3C/g%3E"; }) + "%3C/svg%3E";
         return "<image width='64' height='64' href=\"data:image/svg+xml," + image + "\"/>";
     }},
};

std::string DrawingOf(const Path& path, int steps)
{
    return Svg("64", "64", path.drawing(steps));
}

// The bytes of the stack a render took, measured from the stack of a thread of its own: the part
// below the caller is filled with a pattern first, and the deepest byte changed is found after.
struct StackMeasure {
    static constexpr size_t kPainted = size_t{6} << 20;
    std::wstring path;
    bool picture = false;
    size_t used = 0;

    static DWORD WINAPI Run(void* parameter)
    {
        auto* self = static_cast<StackMeasure*>(parameter);
        volatile char top = 0;
        Paint();
        int width = 0, height = 0;
        DisplayOptions options;
        options.allowEnlarge = true;
        HBITMAP bitmap = RenderToDisplayBitmap(self->path.c_str(), 64, 64, options, &width, &height);
        self->picture = bitmap != nullptr;
        if (bitmap)
            DeleteObject(bitmap);
        const auto* start = reinterpret_cast<const uint8_t*>(const_cast<char*>(&top)) - kPainted;
        size_t untouched = 0;
        while (untouched < kPainted && start[untouched] == 0xA5)
            ++untouched;
        self->used = kPainted - untouched;
        return 0;
    }

    static __attribute__((noinline)) void Paint()
    {
        auto* below = static_cast<uint8_t*>(alloca(kPainted));
        memset(below, 0xA5, kPainted);
        asm volatile("" : : "r"(below) : "memory");
    }

    void Measure()
    {
        HANDLE thread = CreateThread(nullptr, 16u << 20, Run, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        ASSERT_NE(thread, nullptr);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
};

// Whether a thumbnail on a 1 MB thread gave a picture.
bool DrawsOn1MbThread(const std::wstring& path)
{
    HBITMAP bitmap = ThumbnailOn1MbThread(path);
    if (bitmap)
        DeleteObject(bitmap);
    return bitmap != nullptr;
}

// A thumbnail rendered on the calling thread (on a thread of its own when the caller's stack has no
// room): whether it gave a picture.
bool Draws(const std::wstring& path)
{
    DisplayOptions options;
    options.allowEnlarge = true;
    int width = 0, height = 0;
    HBITMAP bitmap = RenderToDisplayBitmap(path.c_str(), 64, 64, options, &width, &height);
    if (bitmap)
        DeleteObject(bitmap);
    return bitmap != nullptr;
}

class RecursivePathTest : public ViewerFixture, public testing::WithParamInterface<size_t> {};

TEST_P(RecursivePathTest, DeepestDrawingFitsTheRenderStackAndOneStepMoreGivesNoPicture)
{
    const Path& path = kPaths[GetParam()];
    // The most steps that still draw: the bound counts every level of every walk, so where it
    // falls depends on the path.
    auto draws = [&](int steps) { return Draws(dir_.Write(L"path.svg", DrawingOf(path, steps))); };
    int low = 1, high = 2 * LUNASVG_MAX_NESTING;
    ASSERT_TRUE(draws(low));
    ASSERT_FALSE(draws(high));
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        (draws(middle) ? low : high) = middle;
    }
    EXPECT_GE(low, 64) << "real drawings would be refused";

    auto measure = [&](int steps) {
        StackMeasure measure;
        measure.path = dir_.Write(L"path.svg", DrawingOf(path, steps));
        measure.Measure();
        EXPECT_TRUE(measure.picture) << steps;
        return measure.used;
    };
    const size_t deepest = measure(low);
    const size_t perStep = (deepest - measure(8)) / static_cast<size_t>(low - 8);
    std::printf("%s: %d steps draw, %.1f KB of stack, %zu bytes a step\n", path.name, low, deepest / 1024.0,
                perStep);
    EXPECT_LE(deepest, kRenderStackBytes);

    // As deep as it may go, the file manager's 1 MB thread draws it; one step more, nothing.
    EXPECT_TRUE(DrawsOn1MbThread(dir_.Write(L"bound.svg", DrawingOf(path, low))));
    const std::wstring beyond = dir_.Write(L"beyond.svg", DrawingOf(path, low + 1));
    EXPECT_FALSE(DrawsOn1MbThread(beyond));
    ASSERT_TRUE(Load(beyond));
    EXPECT_FALSE(State()->bitmap);
}

std::string PathTestName(const testing::TestParamInfo<size_t>& info)
{
    std::string name;
    for (const char* c = kPaths[info.param].name; *c; ++c)
        if (isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Paths, RecursivePathTest, testing::Range(size_t{0}, std::size(kPaths)), PathTestName);

struct SmallStackJob {
    std::wstring path;
    bool picture = false;
};

// Renders with only kLeft bytes of the thread's stack left below: the rest is taken first.
constexpr size_t kLeft = size_t{160} << 10;

__attribute__((noinline)) void DrawWithLittleStackLeft(SmallStackJob* job)
{
    job->picture = Draws(job->path);
}

DWORD WINAPI RenderOnSmallStack(void* parameter)
{
    MEMORY_BASIC_INFORMATION region = {};
    volatile char here = 0;
    VirtualQuery(const_cast<char*>(&here), &region, sizeof(region));
    const size_t free = static_cast<size_t>(const_cast<char*>(&here) - static_cast<char*>(region.AllocationBase));
    auto* taken = static_cast<char*>(alloca(free - kLeft));
    asm volatile("" : : "r"(taken) : "memory");
    DrawWithLittleStackLeft(static_cast<SmallStackJob*>(parameter));
    return 7;
}

// A caller whose stack has less room than a render may take (a host's thread deep in its own calls)
// has the render done on a thread of its own: the deepest drawing of the heaviest path still draws
// with 160 KB of the caller's stack left, less than that drawing takes.
TEST(RecursivePaths, CallerWithoutRoomRendersOnAThreadOfItsOwn)
{
    TempDir dir;
    SmallStackJob job{dir.Write(L"filtered.svg", DrawingOf(kPaths[2], 127))};
    HANDLE thread = CreateThread(nullptr, 1u << 20, RenderOnSmallStack, &job, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 7u) << "the rendering thread did not return";
    EXPECT_TRUE(job.picture);
}

// The levels of the bound compose: groups nested within their own path's bound, around a chain of
// references or an SVG image each within its own, give no picture together.
TEST(RecursivePaths, BoundsCompose)
{
    TempDir dir;
    auto within130Groups = [](const std::string& inner) {
        return Svg("64", "64", Repeat(130, [](int) { return "<g>"; }) + inner + Repeat(130, [](int) { return "</g>"; }));
    };
    const Path& clipChain = kPaths[7];
    const Path& image = kPaths[13];
    EXPECT_TRUE(Draws(dir.Write(L"groups.svg", within130Groups("<rect width='64' height='64'/>"))));
    EXPECT_TRUE(Draws(dir.Write(L"chain.svg", DrawingOf(clipChain, 130))));
    EXPECT_TRUE(Draws(dir.Write(L"image.svg", DrawingOf(image, 130))));
    EXPECT_FALSE(DrawsOn1MbThread(dir.Write(L"composed.svg", within130Groups(clipChain.drawing(130)))));
    EXPECT_FALSE(DrawsOn1MbThread(dir.Write(L"composed.svg", within130Groups(image.drawing(130)))));
}

} // namespace
