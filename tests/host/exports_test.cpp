// The plugin DLL as the host sees it: loaded by path, its exports called through pointers.
#include "base/lister_api.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

class PluginDll : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        module_ = LoadLibraryW(PluginPath().c_str());
        ASSERT_TRUE(module_) << "cannot load " << Narrow(PluginPath());
    }
    static void TearDownTestSuite()
    {
        FreeLibrary(module_);
        module_ = nullptr;
    }

    template <typename F> static F Export(const char* name)
    {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }

    static HMODULE module_;
};

HMODULE PluginDll::module_ = nullptr;

using GetDetectString = decltype(&ListGetDetectString);
using GetPreviewBitmapW = decltype(&ListGetPreviewBitmapW);

const char kDetect[] = "EXT=\"SVG\" | EXT=\"SVGZ\"";

TEST_F(PluginDll, DetectStringFillsBufferUpToLimit)
{
    auto detect = Export<GetDetectString>("ListGetDetectString");
    ASSERT_TRUE(detect);
    struct Case {
        int maxLength;
        std::string expected;  // the first maxLength bytes; the rest of the buffer stays untouched
    } cases[] = {
        {-5, ""},
        {0, ""},
        {1, std::string(1, '\0')},
        {10, std::string("EXT=\"SVG\"") + '\0'},
        {23, std::string(kDetect) + '\0'},
        {40, std::string(kDetect) + std::string(40 - 22, '\0')},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::memset(buffer, '#', sizeof(buffer));
        detect(buffer, c.maxLength);
        EXPECT_EQ(std::string(buffer, c.expected.size()), c.expected) << "maxLength " << c.maxLength;
        for (size_t i = c.expected.size(); i < sizeof(buffer); ++i)
            ASSERT_EQ(buffer[i], '#') << "maxLength " << c.maxLength << " wrote byte " << i;
    }
}

// The fitting itself is FitToBox's (fit_test): a thumbnail is fitted into the host's box by one
// factor, and enlarged.
TEST_F(PluginDll, ThumbnailFitsBoxAndEnlarges)
{
    auto preview = Export<GetPreviewBitmapW>("ListGetPreviewBitmapW");
    ASSERT_TRUE(preview);
    TempDir dir;
    std::wstring path = dir.Write(L"thumb.svg", Svg("16", "16", "<rect width='16' height='16'/>"));
    HBITMAP bitmap = preview(&path[0], 256, 128, nullptr, 0);
    ASSERT_TRUE(bitmap);
    DibView view;
    ASSERT_TRUE(ViewDib(bitmap, &view));
    EXPECT_EQ(view.width, 128);
    EXPECT_EQ(view.height, 128);
    EXPECT_EQ(view.bitCount, 24);
    DeleteObject(bitmap);
}

TEST_F(PluginDll, ThumbnailShowsTransparencyOnWhite)
{
    auto preview = Export<GetPreviewBitmapW>("ListGetPreviewBitmapW");
    TempDir dir;
    std::wstring path = dir.Write(L"half.svg", Svg("32", "16", "<rect width='16' height='16' fill='#00ff00'/>"));
    // The content buffer the host passes is ignored; the file is read by its name.
    char content[] = "not svg at all";
    HBITMAP bitmap = preview(&path[0], 64, 64, content, sizeof(content));
    ASSERT_TRUE(bitmap);
    DibView view;
    ASSERT_TRUE(ViewDib(bitmap, &view));
    EXPECT_EQ(view.Pixel(4, 4), RGB(0, 255, 0));
    // Transparent everywhere else, cells of either parity: white, never the checkerboard.
    for (int x : {40, 48, 56, 63})
        EXPECT_EQ(view.Pixel(x, 4), RGB(255, 255, 255)) << x;
    DeleteObject(bitmap);
}

TEST_F(PluginDll, ThumbnailOfUnreadableFileIsNone)
{
    auto preview = Export<GetPreviewBitmapW>("ListGetPreviewBitmapW");
    TempDir dir;
    std::wstring bad = dir.Write(L"bad.svg", "<html>nope</html>");
    std::wstring missing = dir.File(L"missing.svg");
    EXPECT_FALSE(preview(&bad[0], 96, 96, nullptr, 0));
    EXPECT_FALSE(preview(&missing[0], 96, 96, nullptr, 0));
}

// The viewer window class lives while viewer windows do: the last ListCloseWindow unregisters it,
// since the library may not call user32 while it is being unloaded. Windows that went with their
// parent leave the class registered; the next load of the library takes that registration over.
TEST(ViewerClass, GoesWithTheLastWindowAndALeftoverIsTakenOver)
{
    TempDir dir;
    std::wstring path = dir.Write(L"d.svg", Svg("10", "10"));
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
    HMODULE module = LoadLibraryW(PluginPath().c_str());
    ASSERT_TRUE(module);
    auto load = reinterpret_cast<decltype(&ListLoadW)>(reinterpret_cast<void*>(GetProcAddress(module, "ListLoadW")));
    auto close =
        reinterpret_cast<decltype(&ListCloseWindow)>(reinterpret_cast<void*>(GetProcAddress(module, "ListCloseWindow")));
    ASSERT_TRUE(load && close);
    WNDCLASSW info;

    HWND first = load(parent, &path[0], 0), second = load(parent, &path[0], 0);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(GetClassInfoW(module, L"lumetra", &info));
    close(first);
    EXPECT_TRUE(GetClassInfoW(module, L"lumetra", &info)) << "unregistered while a window was left";
    close(second);
    EXPECT_FALSE(GetClassInfoW(module, L"lumetra", &info)) << "still registered after the last window";

    ASSERT_TRUE(load(parent, &path[0], 0));
    DestroyWindow(parent);
    EXPECT_TRUE(GetClassInfoW(module, L"lumetra", &info));
    const HMODULE before = module;
    FreeLibrary(module);
    module = LoadLibraryW(PluginPath().c_str());
    ASSERT_TRUE(module);
    if (module != before)
        std::printf("the library came back at another address; the leftover registration does not collide\n");
    load = reinterpret_cast<decltype(&ListLoadW)>(reinterpret_cast<void*>(GetProcAddress(module, "ListLoadW")));
    close = reinterpret_cast<decltype(&ListCloseWindow)>(reinterpret_cast<void*>(GetProcAddress(module, "ListCloseWindow")));
    parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND again = load(parent, &path[0], 0);
    EXPECT_TRUE(again) << "the registration left by the earlier load was not taken over";
    if (again)
        close(again);
    DestroyWindow(parent);
    FreeLibrary(module);
}

// The host may unload the library as soon as the last window has closed, here in the middle of a
// render that would take minutes: the worker keeps the library loaded until its render has stopped
// and it has ended, and then lets it go. Closing through the export and going with the parent
// window alike.
TEST(RenderWorker, LibraryUnloadedRightAfterClosingMidRender)
{
    TempDir dir;
    std::wstring slow = dir.Write(L"slow.svg", SlowDrawing(8192, 6000));
    std::wstring small = dir.Write(L"small.svg", Svg("10", "10"));
    for (const bool withParent : {false, true}) {
        SCOPED_TRACE(withParent ? "the parent destroyed" : "ListCloseWindow");
        HWND parent =
            CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1000, 1000, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(parent);
        HMODULE module = LoadLibraryW(PluginPath().c_str());
        ASSERT_TRUE(module);
        auto load = reinterpret_cast<decltype(&ListLoadW)>(reinterpret_cast<void*>(GetProcAddress(module, "ListLoadW")));
        auto close = reinterpret_cast<decltype(&ListCloseWindow)>(
            reinterpret_cast<void*>(GetProcAddress(module, "ListCloseWindow")));
        ASSERT_TRUE(load && close);

        HWND viewer = load(parent, &slow[0], 0);
        ASSERT_TRUE(viewer);
        EXPECT_TRUE(GetPropW(viewer, L"lumetra.rendering")) << "the render ended before the window closed";
        if (withParent)
            DestroyWindow(parent);
        else
            close(viewer);
        FreeLibrary(module);
        const DWORD start = GetTickCount();
        while (GetModuleHandleW(PluginPath().c_str()) && GetTickCount() - start < 30000)
            Sleep(5);
        EXPECT_FALSE(GetModuleHandleW(PluginPath().c_str())) << "the worker did not let the library go";
        if (!withParent)
            DestroyWindow(parent);

        // The library loads again as if for the first time.
        module = LoadLibraryW(PluginPath().c_str());
        ASSERT_TRUE(module);
        load = reinterpret_cast<decltype(&ListLoadW)>(reinterpret_cast<void*>(GetProcAddress(module, "ListLoadW")));
        close = reinterpret_cast<decltype(&ListCloseWindow)>(
            reinterpret_cast<void*>(GetProcAddress(module, "ListCloseWindow")));
        parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        HWND again = load(parent, &small[0], 0);
        EXPECT_TRUE(again);
        if (again)
            close(again);
        DestroyWindow(parent);
        FreeLibrary(module);
    }
}

} // namespace
