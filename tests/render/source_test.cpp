// Reading files whole and parsing them, byte order mark included.
#include "render/source.h"
#include "render/source_file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <lunasvg.h>

namespace {

// The UTF-8 byte order mark. It is used alone as a file that holds only the mark, and as a prefix
// to a valid drawing.
const std::string kBom = "\xEF\xBB\xBF";

TEST(ReadWholeFile, ReturnsExactBytes)
{
    TempDir dir;
    // The explicit length of 5 keeps the embedded NUL. Splitting the literal after \xFF stops the
    // hex escape from taking in the 'c'.
    const std::string bytes("a\0b\xFF" "c", 5);
    const std::wstring path = dir.Write(L"bytes.bin", bytes);
    uint32_t size = 99;
    std::unique_ptr<uint8_t[]> buffer = ReadWholeFile(path.c_str(), kMaxDrawingTextSize, &size);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(size, bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.get()), size), bytes);
}

TEST(ReadWholeFile, GivesNothingForMissingEmptyOrFolder)
{
    TempDir dir;
    const std::wstring empty = dir.Write(L"empty.svg", "");
    // Three cases are checked: a path that does not exist, a zero-length file and the folder
    // itself. Each must give a null buffer and reset size from 99 to 0.
    for (const std::wstring& path : {dir.File(L"missing.svg"), empty, dir.path()}) {
        uint32_t size = 99;
        EXPECT_FALSE(ReadWholeFile(path.c_str(), kMaxDrawingTextSize, &size)) << Narrow(path);
        EXPECT_EQ(size, 0u) << Narrow(path);
    }
}

TEST(ReadWholeFile, RefusesFileOpenForWriting)
{
    TempDir dir;
    const std::wstring path = dir.Write(L"busy.svg", Svg("10", "10"));
    // This writer shares both reading and writing. So the later open can only fail if
    // ReadWholeFile itself refuses to share writing.
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    uint32_t size = 99;
    EXPECT_FALSE(ReadWholeFile(path.c_str(), kMaxDrawingTextSize, &size));
    EXPECT_EQ(size, 0u);
    CloseHandle(writer);

    // Once the writer is gone the same file reads.
    EXPECT_TRUE(ReadWholeFile(path.c_str(), kMaxDrawingTextSize, &size));
    EXPECT_GT(size, 0u);
}

TEST(ReadWholeFile, SharesWithOtherReaders)
{
    TempDir dir;
    const std::wstring path = dir.Write(L"shared.svg", Svg("10", "10"));
    // This reader shares only reading. So ReadWholeFile succeeds only if it asks for read access
    // alone.
    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    uint32_t size = 0;
    EXPECT_TRUE(ReadWholeFile(path.c_str(), kMaxDrawingTextSize, &size));
    CloseHandle(reader);
}

// A file of the given size, its bytes unwritten (the file system keeps it sparse).
std::wstring FileOfSize(TempDir& dir, const wchar_t* name, int64_t bytes)
{
    const std::wstring path = dir.Write(name, "<svg");
    // The handle is opened with share mode 0 and closed before returning, so the later read is not
    // blocked by it.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = bytes;
    // Moving the pointer to the wanted length and setting the end there grows the four-byte file
    // without writing the new bytes.
    EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
    return path;
}

// Plain text is capped as inflated text is, before anything is read: the cap itself reads, one
// byte more does not, nor does a file of a gigabyte.
TEST(ReadDrawingText, CapsPlainText)
{
    TempDir dir;
    const struct {
        int64_t bytes;
        bool read;
    } cases[] = {{kMaxDrawingTextSize, true}, {kMaxDrawingTextSize + int64_t{1}, false}, {int64_t{1} << 30, false}};
    for (const auto& c : cases) {
        const std::wstring path = FileOfSize(dir, L"large.svg", c.bytes);
        uint32_t size = 99;
        const bool read = ReadDrawingText(path.c_str(), &size) != nullptr;
        EXPECT_EQ(read, c.read) << c.bytes;
        // A read reports the whole file length; a refusal reports 0.
        EXPECT_EQ(size, c.read ? c.bytes : 0) << c.bytes;
    }
}

TEST(Utf8BomLength, OnlyTheFullMarkCounts)
{
    const uint8_t full[] = {0xEF, 0xBB, 0xBF, '<'};
    const uint8_t partial[] = {0xEF, 0xBB, '<'};
    EXPECT_EQ(Utf8BomLength(full, 4), 3u);
    // A length of 3 still holds all three bytes of the mark. With a length of 2 only EF BB is
    // seen, which gives 0.
    EXPECT_EQ(Utf8BomLength(full, 3), 3u);
    EXPECT_EQ(Utf8BomLength(full, 2), 0u);
    EXPECT_EQ(Utf8BomLength(partial, 3), 0u);
}

TEST(LoadSourceDocument, SkipsByteOrderMark)
{
    TempDir dir;
    const std::string svg = Svg("30", "20");
    // The same drawing, with and without the mark, must parse to 30 by 20.
    for (const std::string& bytes : {svg, kBom + svg}) {
        const std::wstring path = dir.Write(L"doc.svg", bytes);
        std::unique_ptr<lunasvg::Document> document = LoadSourceDocument(path.c_str());
        ASSERT_TRUE(document);
        EXPECT_EQ(document->width(), 30.0f);
        EXPECT_EQ(document->height(), 20.0f);
    }
}

TEST(LoadSourceDocument, GivesNothingForUnparsableBytes)
{
    TempDir dir;
    // UTF-16 little-endian text with its own mark. The explicit length of 14 keeps the zero bytes.
    const std::string utf16("\xFF\xFE<\0s\0v\0g\0/\0>\0", 14);
    // The bytes tried are the mark alone (nothing left after skipping it), plain text, an unclosed
    // tag and UTF-16.
    for (const std::string& bytes : {kBom, std::string("not an svg"), std::string("<svg"), utf16}) {
        const std::wstring path = dir.Write(L"bad.svg", bytes);
        EXPECT_FALSE(LoadSourceDocument(path.c_str())) << bytes;
    }
    EXPECT_FALSE(LoadSourceDocument(dir.File(L"missing.svg").c_str()));
}

} // namespace
