// The animation scan: its markers, letter case, the "<set" rule, and staying inside the input.
#include "render/animation.h"
#include "render/source_file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace std::string_literals;

// The input copied so that its last byte is the last readable one: the page behind it is made
// inaccessible, so a read past the end crashes the test instead of passing unnoticed.
class GuardedBytes {
public:
    // dataPages is size/page+1, so there is always a whole data page before the guard page, even
    // for empty input. With a 4096-byte page and 10 bytes, two pages are mapped and the data
    // starts at 4086, so byte 4095 is its last. Empty input puts data_ on the guard page itself.
    explicit GuardedBytes(const std::string& bytes)
    {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        const size_t page = system.dwPageSize;
        const size_t dataPages = bytes.size() / page + 1;
        base_ = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD previous = 0;
        // If mapping or protecting fails, data_ stays null and the test's ASSERT reports it.
        if (!base_ || !VirtualProtect(base_ + dataPages * page, page, PAGE_NOACCESS, &previous))
            return;
        data_ = base_ + dataPages * page - bytes.size();
        if (!bytes.empty())
            std::memcpy(data_, bytes.data(), bytes.size());
    }
    ~GuardedBytes()
    {
        // MEM_RELEASE with size 0 frees the whole mapping, guard page included.
        if (base_)
            VirtualFree(base_, 0, MEM_RELEASE);
    }
    // Copying is deleted so that the mapping is freed exactly once.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const uint8_t* data() const { return data_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};

// Text as UTF-16LE bytes behind their byte order mark, the way a UTF-16 SVG file holds it.
std::string Utf16(const std::string& ascii)
{
    // FF FE is the UTF-16LE byte order mark. Each ASCII byte is followed by a zero, so every
    // marker is split by NULs and the scan must not match it.
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

struct ScanCase {
    const char* name;
    std::string bytes;
    bool animated;
};

class DetectAnimationTest : public testing::TestWithParam<ScanCase> {};

TEST_P(DetectAnimationTest, FindsMarkers)
{
    const ScanCase& c = GetParam();
    const GuardedBytes input(c.bytes);
    ASSERT_TRUE(input.data()) << c.name;
    // The scan takes a uint32_t size and only the guarded pointer.
    EXPECT_EQ(DetectAnimation(input.data(), static_cast<uint32_t>(c.bytes.size())), c.animated) << c.name;
}

// A property marker must be followed directly by a colon. The commented-out element still counts,
// since the scan matches bytes and does not read comments.
INSTANTIATE_TEST_SUITE_P(
    Markers, DetectAnimationTest,
    testing::Values(
        ScanCase{"animate element in capitals", "<svg><ANIMATETRANSFORM attributeName=\"transform\"/></svg>", true},
        ScanCase{"animate in mixed case", "<aNiMaTe/>", true},
        ScanCase{"keyframes in mixed case", "<style>@KeyFrames spin{}</style>", true},
        ScanCase{"animation property in capitals", "p{ANIMATION:spin 1s}", true},
        ScanCase{"vendor-prefixed animation property", "p{-webkit-animation:spin 1s}", true},
        ScanCase{"animation-name in mixed case", "p{Animation-Name: spin}", true},
        ScanCase{"space before the colon", "p{animation :spin 1s}", false},
        ScanCase{"space before the colon, then animation-name", "p{animation :spin; animation-name:spin}", true},
        ScanCase{"other animation properties", "p{animation-duration:2s;animation-delay:1s}", false},
        ScanCase{"commented-out animate element", "<svg><!-- <animate attributeName=\"x\"/> --></svg>", true}));

// After "<set", only whitespace, '/' or '>' accepts. A letter, hyphen or NUL rejects, and so does
// the end of input. A rejected match does not stop the scan.
INSTANTIATE_TEST_SUITE_P(
    SetElement, DetectAnimationTest,
    testing::Values(ScanCase{"<set then TAB", "<set\tto=\"1\"/>", true},
                    ScanCase{"<set then line feed", "<set\nto=\"1\"/>", true},
                    ScanCase{"<set then carriage return", "<set\rto=\"1\"/>", true},
                    ScanCase{"<set then space", "<set to=\"1\"/>", true},
                    ScanCase{"<set then slash", "<set/>", true},
                    ScanCase{"<set then > as the last byte", "<set>", true},
                    ScanCase{"<SET in capitals", "<SET to=\"1\"/>", true},
                    ScanCase{"<set then a letter", "<settings/>", false},
                    ScanCase{"<set then a hyphen", "<set-x/>", false},
                    ScanCase{"<set then NUL", "<set\0/>"s, false},
                    ScanCase{"<set ends the input", "<svg><set", false},
                    ScanCase{"<set alone", "<set", false},
                    ScanCase{"a later <set counts after a rejected one", "<settings/><set/>", true}));

// Each marker is tried right up to the last byte, where an overread would hit the guard page.
// "<animate" needs no byte after it, unlike "<set".
INSTANTIATE_TEST_SUITE_P(
    Bounds, DetectAnimationTest,
    testing::Values(ScanCase{"empty", "", false}, ScanCase{"one byte", "<", false},
                    ScanCase{"three bytes", "<se", false}, ScanCase{"<animate cut short", "<animat", false},
                    ScanCase{"<animate ends the input", "<svg><animate", true},
                    ScanCase{"@keyframes is the whole input", "@keyframes", true},
                    ScanCase{"animation-name is the whole input", "animation-name", true},
                    ScanCase{"@keyframe cut short", "@keyframe", false},
                    ScanCase{"animation without its colon", "p{animation", false},
                    ScanCase{"animation-name cut short", "animation-nam", false}));

// Only A to Z fold: neither bytes from 0x80 up nor characters one bit away from a marker's.
INSTANTIATE_TEST_SUITE_P(
    Folding, DetectAnimationTest,
    testing::Values(ScanCase{"0xC1 is no A", "<\xC1NIMATE/>", false}, ScanCase{"0xE1 is no a", "<\xE1nimate/>", false},
                    ScanCase{"0xBC is no <", "\xBCset />", false}, ScanCase{"0x1C is no <", "\x1C" "animate", false},
                    ScanCase{"` is no @", "`keyframes", false}, ScanCase{"0x1A is no colon", "animation\x1A", false},
                    ScanCase{"CR is no hyphen", "animation\rname", false},
                    ScanCase{"UTF-8 text around a marker", "<text>\xC3\x89t\xC3\xA9</text><animate/>", true},
                    ScanCase{"UTF-16 text", Utf16("<svg><animate/><set/><style>@keyframes a{}</style></svg>"),
                             false}));

TEST(DetectAnimation, ReadsNoFurtherThanSize)
{
    const std::string set = "<set>";
    const std::string animate = "<animate";
    // Each size stops one byte short of completing a match, so a read past size would make a false
    // match.
    EXPECT_FALSE(DetectAnimation(reinterpret_cast<const uint8_t*>(set.data()), 4));
    EXPECT_FALSE(DetectAnimation(reinterpret_cast<const uint8_t*>(animate.data()), 7));
    EXPECT_FALSE(DetectAnimation(nullptr, 0));
}

// A UTF-8 byte order mark is skipped before the scan, and compressed files are scanned after
// inflating.
TEST(DetectAnimationInFile, ScansAfterByteOrderMark)
{
    TempDir dir;
    struct FileCase {
        const char* name;
        std::string bytes;
        bool animated;
    };
    const FileCase cases[] = {
        {"animate right behind the mark", "\xEF\xBB\xBF<animate attributeName=\"x\"/>", true},
        {"no mark", "<svg><animate/></svg>", true},
        {"<set ends the file behind the mark", "\xEF\xBB\xBF<svg><set", false},
        {"mark only", "\xEF\xBB\xBF", false},
        {"compressed, scanned inflated", GzipOf("\xEF\xBB\xBF<svg><animate/></svg>"), true},
        {"compressed still drawing", GzipOf("<svg/>"), false},
        {"empty file", "", false},
        {"still drawing", Svg("10", "10", "<rect width=\"5\" height=\"5\"/>"), false},
    };
    for (const FileCase& c : cases) {
        // Each case overwrites the same file name.
        const std::wstring path = dir.Write(L"case.svg", c.bytes);
        EXPECT_EQ(DetectAnimationInFile(path.c_str()), c.animated) << c.name;
    }
}

TEST(DetectAnimationInFile, UnreadableFileIsNotAnimated)
{
    TempDir dir;
    // Both a missing file and a directory count as not animated.
    EXPECT_FALSE(DetectAnimationInFile(dir.File(L"missing.svg").c_str()));
    EXPECT_FALSE(DetectAnimationInFile(dir.path().c_str()));

    // Held open for writing: the reader refuses it, even though its bytes are animated.
    const std::wstring busy = dir.Write(L"busy.svg", "<animate/>");
    HANDLE writer = CreateFileW(busy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    // ASSERT makes sure the check below runs with another handle really holding write access.
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DetectAnimationInFile(busy.c_str()));
    // The handle is closed before TempDir cleans up. It was opened without FILE_SHARE_DELETE, so
    // deleting the file while it is open would fail.
    CloseHandle(writer);
}

} // namespace
