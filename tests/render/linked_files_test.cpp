// Which names of linked image files resolve to a file on a drive, by the text alone.
#include "renderer/linked_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lunasvg::LinkedPathVerdict;

// One row of the table: the link's text as written in the drawing, the folder of the drawing it is
// resolved against, the verdict expected, and, for Local only, the full path expected; the other
// verdicts carry nullptr there.
struct PathCase {
    const char* href;
    const wchar_t* folder;
    LinkedPathVerdict verdict;
    const wchar_t* path; // for Local
};

// Google Test prints a parameter with this when a case fails, so a failing row is reported by its
// href alone rather than by the whole struct.
std::ostream& operator<<(std::ostream& out, const PathCase& c)
{
    return out << c.href;
}

// The fixture adds nothing; each PathCase given to INSTANTIATE_TEST_SUITE_P below runs
// ResolvesOrRefuses once.
class ResolveLinkedPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ResolveLinkedPathTest, ResolvesOrRefuses)
{
    const PathCase& c = GetParam();
    // The path is compared only for Local, so the test does not depend on what resolveLinkedPath
    // leaves in it for any other verdict.
    std::wstring path;
    EXPECT_EQ(lunasvg::resolveLinkedPath(c.href, c.folder, &path), c.verdict);
    if (c.verdict == LinkedPathVerdict::Local) {
        EXPECT_EQ(path, c.path);
    }
}

constexpr const wchar_t* kFolder = L"C:\\Drawings\\set";
// Short names for the verdicts keep each row of the table on one line.
constexpr auto kLocal = LinkedPathVerdict::Local;
constexpr auto kNetwork = LinkedPathVerdict::Network;
constexpr auto kDevice = LinkedPathVerdict::Device;
constexpr auto kScheme = LinkedPathVerdict::OtherScheme;
constexpr auto kUnsupported = LinkedPathVerdict::Unsupported;
constexpr auto kNotLinked = LinkedPathVerdict::NotLinked;

INSTANTIATE_TEST_SUITE_P(
    Names, ResolveLinkedPathTest,
    testing::Values(
        // Relative to the drawing's folder, / and \ alike, . and .. resolved, never above the root.
        PathCase{"photo.png", kFolder, kLocal, L"C:\\Drawings\\set\\photo.png"},
        PathCase{"./img/../img//photo.png#frag", kFolder, kLocal, L"C:\\Drawings\\set\\img\\photo.png"},
        PathCase{"..\\..\\..\\..\\photo.png", kFolder, kLocal, L"C:\\photo.png"},
        PathCase{"/top/photo.png", kFolder, kLocal, L"C:\\top\\photo.png"},
        PathCase{"my%20photo.png", kFolder, kLocal, L"C:\\Drawings\\set\\my photo.png"},
        PathCase{"D:/pictures/photo.jpg", kFolder, kLocal, L"D:\\pictures\\photo.jpg"},
        PathCase{"file:///D:/pictures/my%20photo.jpg", kFolder, kLocal, L"D:\\pictures\\my photo.jpg"},
        PathCase{"FILE://localhost/D:/a.svg?x=1", kFolder, kLocal, L"D:\\a.svg"},
        PathCase{"photo.png", L"\\\\?\\C:\\Drawings", kLocal, L"C:\\Drawings\\photo.png"},
        // Network paths, however spelt, and whatever resolves to one.
        PathCase{"\\\\server\\share\\photo.png", kFolder, kNetwork, nullptr},
        PathCase{"//server/share/photo.png", kFolder, kNetwork, nullptr},
        PathCase{"file://server/share/photo.png", kFolder, kNetwork, nullptr},
        PathCase{"file:////server/share/photo.png", kFolder, kNetwork, nullptr},
        PathCase{"file://///server/share/photo.png", kFolder, kNetwork, nullptr},
        PathCase{"%5C%5Cserver%5Cshare%5Cphoto.png", kFolder, kNetwork, nullptr},
        PathCase{"/%2Fserver/share/photo.png", kFolder, kNetwork, nullptr},
        PathCase{"photo.png", L"\\\\server\\share\\drawings", kNetwork, nullptr},
        PathCase{"/photo.png", L"\\\\server\\share", kNetwork, nullptr},
        // Devices: the prefixes, and reserved names anywhere, with extensions and trailing spaces.
        PathCase{"\\\\.\\C:\\photo.png", kFolder, kDevice, nullptr},
        PathCase{"\\\\?\\C:\\photo.png", kFolder, kDevice, nullptr},
        PathCase{"\\\\?\\UNC\\server\\share\\photo.png", kFolder, kDevice, nullptr},
        PathCase{"//./PhysicalDrive0", kFolder, kDevice, nullptr},
        PathCase{"CON", kFolder, kDevice, nullptr},
        PathCase{"nul.png", kFolder, kDevice, nullptr},
        PathCase{"img/aux .svg", kFolder, kDevice, nullptr},
        PathCase{"COM1", kFolder, kDevice, nullptr},
        PathCase{"lpt9.jpg", kFolder, kDevice, nullptr},
        PathCase{"C:/CONOUT$", kFolder, kDevice, nullptr},
        PathCase{"com\xc2\xb9.png", kFolder, kDevice, nullptr},
        // Every other scheme.
        PathCase{"http://example.com/photo.png", kFolder, kScheme, nullptr},
        PathCase{"https://example.com/photo.png", kFolder, kScheme, nullptr},
        PathCase{"smb://server/share/photo.png", kFolder, kScheme, nullptr},
        PathCase{"javascript:alert(1)", kFolder, kScheme, nullptr},
        // Names no file on a drive has, or nothing to resolve against.
        PathCase{"C:photo.png", kFolder, kUnsupported, nullptr},
        PathCase{"img/photo.png:stream", kFolder, kUnsupported, nullptr},
        // A name before a colon is a scheme, as in any URL.
        PathCase{"photo.png:stream", kFolder, kScheme, nullptr},
        PathCase{"photo%zz.png", kFolder, kUnsupported, nullptr},
        PathCase{"photo%00.png", kFolder, kUnsupported, nullptr},
        PathCase{"photo.png.", kFolder, kUnsupported, nullptr},
        PathCase{"ph*to.png", kFolder, kUnsupported, nullptr},
        PathCase{"file:///photo.png", kFolder, kLocal, L"C:\\photo.png"},
        PathCase{"..", kFolder, kLocal, L"C:\\Drawings"},
        PathCase{"/", kFolder, kUnsupported, nullptr},
        PathCase{"photo.png", L"", kUnsupported, nullptr},
        PathCase{"\xff.png", kFolder, kUnsupported, nullptr},
        // Not a file at all.
        PathCase{"", kFolder, kNotLinked, nullptr},
        PathCase{"#frag", kFolder, kNotLinked, nullptr},
        PathCase{"data:image/png;base64,AAAA", kFolder, kNotLinked, nullptr}));

} // namespace
