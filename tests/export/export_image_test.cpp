// Exporting drawings as PNG and JPEG files: the pictures written, and what failures leave behind.
#include "export/export_image.h"

#include "export/export_test_support.h"
#include "render/source_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <lunasvg.h>
#include <plutovg.h>

#include <cstdlib>

namespace {

// 40 x 20: opaque red on the left half, half-transparent blue beside it, nothing on the right quarter.
const std::string kDrawing = Svg("40", "20",
                                 "<rect width='20' height='20' fill='#ff0000'/>"
                                 "<rect x='20' width='10' height='20' fill='#0000ff' fill-opacity='0.5'/>");
const std::string kOldBytes = "the picture that was here before";

bool IsPng(const std::string& bytes)
{
    return bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0;
}

bool IsJpeg(const std::string& bytes)
{
    return bytes.compare(0, 3, "\xFF\xD8\xFF") == 0;
}

bool Near(Rgba actual, Rgba expected, int tolerance)
{
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance;
}

std::string Describe(Rgba c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

class ExportImageTest : public testing::Test {
protected:
    // Runs a failing export in both formats and checks that the folder is left exactly as it was:
    // an existing target keeps its bytes, a missing one stays missing, no temporary file remains.
    void ExpectFailureLeavesFolderAlone(const std::wstring& source, const std::wstring& target, int width, int height,
                                        const std::string& label)
    {
        for (bool asJpeg : {false, true}) {
            const std::string before = FolderContents(dir_.path());
            EXPECT_FALSE(ExportImage(source.c_str(), target.c_str(), width, height, asJpeg))
                << label << (asJpeg ? " (JPEG)" : " (PNG)");
            EXPECT_EQ(FolderContents(dir_.path()), before) << label << (asJpeg ? " (JPEG)" : " (PNG)");
        }
    }

    // A target in the folder whose full path has the given length.
    std::wstring LongTarget(size_t length) const
    {
        return dir_.File(std::wstring(length - dir_.path().size() - 5, L'a') + L".png");
    }

    TempDir dir_;
    const std::wstring source_ = dir_.Write(L"drawing.svg", kDrawing);
};

TEST_F(ExportImageTest, PngKeepsTransparencyWithStraightAlpha)
{
    const std::wstring target = dir_.File(L"out.png");
    ASSERT_TRUE(ExportImage(source_.c_str(), target.c_str(), 80, 40, false));
    EXPECT_TRUE(IsPng(ReadBytes(target)));
    DecodedImage image;
    ASSERT_TRUE(DecodeImageFile(target, &image));
    EXPECT_EQ(image.width, 80);
    EXPECT_EQ(image.height, 40);
    EXPECT_TRUE(Near(image.At(20, 20), {255, 0, 0, 255}, 0)) << Describe(image.At(20, 20));
    // Premultiplied data written as if straight would come back as a darker blue here.
    EXPECT_TRUE(Near(image.At(50, 20), {0, 0, 255, 128}, 2)) << Describe(image.At(50, 20));
    EXPECT_EQ(image.At(70, 20).a, 0);
    EXPECT_EQ(image.At(79, 39).a, 0);
    EXPECT_EQ(CountEntries(dir_.path()), 2u);
}

// A compressed drawing is exported as its text is.
TEST_F(ExportImageTest, CompressedDrawingExportsAsItsText)
{
    const std::wstring compressed = dir_.Write(L"drawing.svgz", GzipOf(kDrawing));
    const std::wstring plainTarget = dir_.File(L"plain.png"), compressedTarget = dir_.File(L"compressed.png");
    ASSERT_TRUE(ExportImage(source_.c_str(), plainTarget.c_str(), 80, 40, false));
    ASSERT_TRUE(ExportImage(compressed.c_str(), compressedTarget.c_str(), 80, 40, false));
    EXPECT_EQ(ReadBytes(compressedTarget), ReadBytes(plainTarget));
}

TEST_F(ExportImageTest, JpegIsOpaqueOverWhite)
{
    const std::wstring target = dir_.File(L"out.jpg");
    ASSERT_TRUE(ExportImage(source_.c_str(), target.c_str(), 80, 40, true));
    EXPECT_TRUE(IsJpeg(ReadBytes(target)));
    DecodedImage image;
    ASSERT_TRUE(DecodeImageFile(target, &image));
    EXPECT_EQ(image.width, 80);
    EXPECT_EQ(image.height, 40);
    EXPECT_TRUE(Near(image.At(20, 20), {255, 0, 0, 255}, 12)) << Describe(image.At(20, 20));
    EXPECT_TRUE(Near(image.At(50, 20), {128, 128, 255, 255}, 12)) << Describe(image.At(50, 20));
    EXPECT_TRUE(Near(image.At(70, 20), {255, 255, 255, 255}, 4)) << Describe(image.At(70, 20));
    EXPECT_TRUE(Near(image.At(79, 39), {255, 255, 255, 255}, 4)) << Describe(image.At(79, 39));
    EXPECT_EQ(CountEntries(dir_.path()), 2u);
}

TEST_F(ExportImageTest, ImageHasExactlyTheRequestedSize)
{
    // Proportions other than the drawing's included, up to the largest rendering on either side.
    struct Case {
        int width, height;
    } cases[] = {{1, 1}, {333, 77}, {8192, 4}, {4, 8192}};
    for (const Case& c : cases) {
        for (bool asJpeg : {false, true}) {
            const std::wstring target = dir_.File(asJpeg ? L"size.jpg" : L"size.png");
            ASSERT_TRUE(ExportImage(source_.c_str(), target.c_str(), c.width, c.height, asJpeg))
                << c.width << "x" << c.height;
            DecodedImage image;
            ASSERT_TRUE(DecodeImageFile(target, &image));
            EXPECT_EQ(image.width, c.width) << asJpeg;
            EXPECT_EQ(image.height, c.height) << asJpeg;
        }
    }
}

TEST_F(ExportImageTest, ReplacesExistingTargetWithoutLeavingTemporaryFile)
{
    for (bool asJpeg : {false, true}) {
        const std::wstring target = dir_.Write(L"existing.img", kOldBytes);
        ASSERT_TRUE(ExportImage(source_.c_str(), target.c_str(), 40, 20, asJpeg));
        const std::string bytes = ReadBytes(target);
        EXPECT_TRUE(asJpeg ? IsJpeg(bytes) : IsPng(bytes));
        DecodedImage image;
        EXPECT_TRUE(DecodeImageFile(target, &image));
        EXPECT_EQ(CountEntries(dir_.path()), 2u);
    }
}

TEST_F(ExportImageTest, BadSourceOrSizeFails)
{
    dir_.Write(L"existing.png", kOldBytes);
    const std::wstring invalid = dir_.Write(L"invalid.svg", "<svg this is not");
    // lunasvg takes a missing size from the content's bounds: these have no content.
    const std::wstring flat = dir_.Write(L"flat.svg", Svg("40", "0"));
    const std::wstring negative = dir_.Write(L"negative.svg", Svg("-40", "20"));
    struct Case {
        std::string label;
        std::wstring source;
        int width, height;
    } cases[] = {
        {"missing source", dir_.File(L"gone.svg"), 40, 20},
        {"unparsable source", invalid, 40, 20},
        {"drawing of no height", flat, 40, 20},
        {"drawing of negative width", negative, 40, 20},
        {"zero width", source_, 0, 20},
        {"zero height", source_, 40, 0},
        {"negative width", source_, -40, 20},
        {"negative sides", source_, -1, -1},
        {"wider than any rendering", source_, 8193, 20},
        {"taller than any rendering", source_, 40, 8193},
    };
    for (const Case& c : cases)
        for (const wchar_t* name : {L"existing.png", L"new.png"})
            ExpectFailureLeavesFolderAlone(c.source, dir_.File(name), c.width, c.height, c.label);
}

TEST_F(ExportImageTest, TargetWithoutUsableFolderFails)
{
    struct Case {
        std::string label;
        std::wstring target;
    } cases[] = {
        {"missing folder", dir_.File(L"nowhere\\out.png")},
        {"no folder in the path", L"lumetra-export-no-folder.png"},
        {"path of 260 characters", LongTarget(260)},
    };
    for (const Case& c : cases) {
        ExpectFailureLeavesFolderAlone(source_, c.target, 40, 20, c.label);
        EXPECT_EQ(GetFileAttributesW(c.target.c_str()), INVALID_FILE_ATTRIBUTES) << c.label;
    }
}

TEST_F(ExportImageTest, TargetPathOfLongestLengthWorks)
{
    const std::wstring target = LongTarget(259);
    ASSERT_EQ(target.size(), 259u);
    EXPECT_TRUE(ExportImage(source_.c_str(), target.c_str(), 40, 20, false));
    EXPECT_TRUE(IsPng(ReadBytes(target)));
}

// The temporary file is written completely before the move finds the target unusable.
TEST_F(ExportImageTest, FolderStandingAtTargetFailsAtTheMove)
{
    const std::wstring target = dir_.File(L"out.png");
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    ExpectFailureLeavesFolderAlone(source_, target, 40, 20, "folder at target");
    RemoveDirectoryW(target.c_str());
}

TEST_F(ExportImageTest, TargetHeldOpenKeepsItsBytes)
{
    const std::wstring target = dir_.Write(L"busy.png", kOldBytes);
    HANDLE holder = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ExpectFailureLeavesFolderAlone(source_, target, 40, 20, "target held open");
    CloseHandle(holder);
    EXPECT_EQ(ReadBytes(target), kOldBytes);

    // Nothing but the holder stood in the way.
    EXPECT_TRUE(ExportImage(source_.c_str(), target.c_str(), 40, 20, false));
    EXPECT_TRUE(IsPng(ReadBytes(target)));
}

// Bytes the encoder makes of the drawing at that size, counted without writing them anywhere.
size_t EncodedSize(const std::wstring& source, int width, int height, bool asJpeg)
{
    std::unique_ptr<lunasvg::Document> document = LoadSourceDocument(source.c_str());
    if (!document)
        return 0;
    lunasvg::Bitmap bitmap = document->renderToBitmap(width, height, asJpeg ? 0xFFFFFFFF : 0);
    size_t size = 0;
    const auto count = [](void* total, void*, int bytes) {
        *static_cast<size_t*>(total) += static_cast<size_t>(bytes);
    };
    if (asJpeg)
        plutovg_surface_write_to_jpg_stream(bitmap.surface(), count, &size, 90);
    else
        bitmap.writeToPng(count, &size);
    return size;
}

// Writes that fail part-way, as on a full disk. A test entry of its own runs this program under a
// file size limit (see with_file_size_limit.sh); in an ordinary run these tests are skipped.
class ExportWriteErrorTest : public ExportImageTest {
protected:
    void SetUp() override
    {
        const char* limit = std::getenv("LUMETRA_FILE_SIZE_LIMIT");
        if (!limit)
            GTEST_SKIP() << "runs only under a file size limit";
        limit_ = std::strtoul(limit, nullptr, 10);
    }

    size_t limit_ = 0;
};

TEST_F(ExportWriteErrorTest, FailedWritesLeaveFolderAlone)
{
    // A C run-time file stream collects writes smaller than its buffer and writes larger ones directly.
    constexpr size_t kStreamBuffer = 4096;
    dir_.Write(L"existing.png", kOldBytes);
    struct Case {
        std::string label;
        int width, height;
        bool asJpeg, buffered;
    } cases[] = {
        // Only emptying the buffer at the end fails.
        {"PNG held in the stream's buffer", 400, 200, false, true},
        {"JPEG held in the stream's buffer", 400, 200, true, true},
        // One block, written past the limit at once.
        {"PNG in one block", 800, 400, false, false},
        // Small blocks: a write fails while the encoder is still at work.
        {"JPEG in small blocks", 800, 400, true, false},
    };
    for (const Case& c : cases) {
        const size_t size = EncodedSize(source_, c.width, c.height, c.asJpeg);
        ASSERT_GT(size, limit_) << c.label;
        if (c.buffered)
            ASSERT_LT(size, kStreamBuffer) << c.label;
        else
            ASSERT_GT(size, kStreamBuffer) << c.label;
        for (const wchar_t* name : {L"existing.png", L"new.png"}) {
            const std::string before = FolderContents(dir_.path());
            EXPECT_FALSE(ExportImage(source_.c_str(), dir_.File(name).c_str(), c.width, c.height, c.asJpeg))
                << c.label;
            EXPECT_EQ(FolderContents(dir_.path()), before) << c.label;
        }
    }

    // The limit and nothing else made them fail: smaller files still export.
    for (bool asJpeg : {false, true}) {
        ASSERT_LT(EncodedSize(source_, 100, 50, asJpeg), limit_);
        EXPECT_TRUE(ExportImage(source_.c_str(), dir_.File(L"existing.png").c_str(), 100, 50, asJpeg));
    }
}

} // namespace
