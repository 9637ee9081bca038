// The plugin DLL as the host sees it: loaded by path, its exports called through pointers.
#include "host/lister_api.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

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
using SetDefaultParams = decltype(&ListSetDefaultParams);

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

TEST_F(PluginDll, ThumbnailFitsBoxAndEnlarges)
{
    auto preview = Export<GetPreviewBitmapW>("ListGetPreviewBitmapW");
    ASSERT_TRUE(preview);
    TempDir dir;
    struct Case {
        std::string svg;
        int boxWidth, boxHeight, width, height;
    } cases[] = {
        {Svg("300", "150", "<rect width='300' height='150'/>"), 96, 96, 96, 48},
        {Svg("16", "16", "<rect width='16' height='16'/>"), 96, 96, 96, 96},
        {Svg("16", "16", "<rect width='16' height='16'/>"), 256, 128, 128, 128},
    };
    for (const Case& c : cases) {
        std::wstring path = dir.Write(L"thumb.svg", c.svg);
        HBITMAP bitmap = preview(&path[0], c.boxWidth, c.boxHeight, nullptr, 0);
        ASSERT_TRUE(bitmap);
        DibView view;
        ASSERT_TRUE(ViewDib(bitmap, &view));
        EXPECT_EQ(view.width, c.width);
        EXPECT_EQ(view.height, c.height);
        EXPECT_EQ(view.bitCount, 24);
        DeleteObject(bitmap);
    }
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

TEST_F(PluginDll, DefaultParamsAreIgnored)
{
    auto setDefaults = Export<SetDefaultParams>("ListSetDefaultParams");
    ASSERT_TRUE(setDefaults);
    unsigned char record[512] = {};
    setDefaults(reinterpret_cast<ListDefaultParamStruct*>(record));
    setDefaults(nullptr);
}

} // namespace
