// The name rules of Save Image As: the proposed name and folder, and the format from the extension.
#include "dialogs/save_dialog.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(ProposeSaveName, FolderAndNameWithoutLastExtension)
{
    struct Case {
        const wchar_t* source;
        const wchar_t* folder;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\Drawings\\logo.svg", L"C:\\Drawings\\", L"logo"},
        {L"C:\\Drawings\\archive.tar.svg", L"C:\\Drawings\\", L"archive.tar"},
        {L"C:\\Drawings\\.svg", L"C:\\Drawings\\", L".svg"},
        {L"C:\\Drawings\\..svg", L"C:\\Drawings\\", L"."},
        {L"C:\\Drawings\\name.", L"C:\\Drawings\\", L"name"},
        {L"C:\\Drawings\\README", L"C:\\Drawings\\", L"README"},
        // A dot in a folder name is no extension of the file.
        {L"C:\\v1.2\\README", L"C:\\v1.2\\", L"README"},
        {L"C:\\logo.svg", L"C:\\", L"logo"},
        {L"\\\\server\\share\\logo.SVGZ", L"\\\\server\\share\\", L"logo"},
        {L"C:\\Drawings\\", L"C:\\Drawings\\", L""},
        {L"logo.svg", L"", L"logo"},
        {L".svg", L"", L".svg"},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        const SaveProposal proposal = ProposeSaveName(c.source);
        EXPECT_STREQ(proposal.folder, c.folder) << Narrow(c.source);
        EXPECT_STREQ(proposal.name, c.name) << Narrow(c.source);
    }
}

// Names longer than 259 characters come from the file manager too: a folder that does not fit the
// dialog's buffer is not offered (cut, it could name another), the name still is.
TEST(ProposeSaveName, LongPathsKeepTheirNameAndNoCutFolder)
{
    const std::wstring deep = L"C:\\" + std::wstring(300, L'd') + L"\\name.svg";
    SaveProposal proposal = ProposeSaveName(deep.c_str());
    EXPECT_STREQ(proposal.folder, L"");
    EXPECT_STREQ(proposal.name, L"name");

    const std::wstring longName = L"C:\\d\\" + std::wstring(300, L'x') + L".svg";
    proposal = ProposeSaveName(longName.c_str());
    EXPECT_STREQ(proposal.folder, L"C:\\d\\");
    EXPECT_EQ(std::wstring(proposal.name), std::wstring(259, L'x'));
}

TEST(ExportFormatFor, ExtensionTheDialogReportsInAnyCase)
{
    struct Case {
        const wchar_t* path;
        unsigned offset;
        ExportFormat format;
    } cases[] = {
        {L"C:\\a\\x.png", 7, ExportFormat::Png},
        {L"C:\\a\\x.PNG", 7, ExportFormat::Png},
        {L"C:\\a\\x.jpg", 7, ExportFormat::Jpeg},
        {L"C:\\a\\x.JPG", 7, ExportFormat::Jpeg},
        {L"C:\\a\\x.jpeg", 7, ExportFormat::Jpeg},
        {L"C:\\a\\x.Jpeg", 7, ExportFormat::Jpeg},
        {L"C:\\a\\x.jpg.png", 11, ExportFormat::Png},
        {L"C:\\a\\x.png.jpg", 11, ExportFormat::Jpeg},
        {L"C:\\a\\x.gif", 7, ExportFormat::Unsupported},
        {L"C:\\a\\x.jpe", 7, ExportFormat::Unsupported},
        {L"C:\\a\\x.pngx", 7, ExportFormat::Unsupported},
        {L"C:\\a\\x.svg", 7, ExportFormat::Unsupported},
        // No extension: the offset points at the terminator.
        {L"C:\\a\\x", 6, ExportFormat::Unsupported},
        // A name ending in a dot is reported with offset 0; the whole path is no extension.
        {L"png", 0, ExportFormat::Unsupported},
        {L"C:\\a\\x.", 0, ExportFormat::Unsupported},
        {L"C:\\a\\x.png", 40, ExportFormat::Unsupported},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportFormatFor(c.path, c.offset), c.format) << Narrow(c.path) << " at " << c.offset;
}

} // namespace
