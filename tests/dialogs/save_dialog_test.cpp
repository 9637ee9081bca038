// Save Image As driven the way a user drives it: the real Save dialog and message boxes, answered
// from a helper thread, on a real viewer window.
#include "dialogs/save_dialog.h"

#include "base/lister_api.h"
#include "export/export_test_support.h"
#include "viewer/viewer_ops.h"
#include "settings/settings.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// A private message that ParentProc answers by running the std::function whose address travels in
// lParam; sent from the helper thread, the function runs on the thread that owns the windows, and
// SendMessageW keeps it alive by waiting until it returns.
constexpr UINT kRunOnWindowThread = WM_APP + 1;
// Compared whole with the static text of the message box, so any change in wording fails the
// tests.
const wchar_t kCannotSave[] = L"Could not save the image to the selected file.";
const wchar_t kWrongExtension[] = L"Use a .png, .jpg, or .jpeg filename.";

// 40 x 20: red on the left half, transparent on the right.
const std::string kDrawing = Svg("40", "20", "<rect width='20' height='20' fill='#ff0000'/>");

// The windows are made once for the suite; each test gets a fresh TempDir holding drawing.svg, a
// viewer loaded from it, and a cache set to dark with the checkerboard, put back afterwards.
class SaveImageAsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"lumetra-test-save-parent";
        RegisterClassW(&wc);
        // Top-level and visible: every modal the tests see must report this window as its owner,
        // not the frame below it.
        parent_ = CreateWindowExW(0, L"lumetra-test-save-parent", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // The viewer sits one level below the top-level window, so that its parent is not the owner.
        frame_ = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, parent_, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    }

    static void TearDownTestSuite()
    {
        DestroyWindow(parent_);
        UnregisterClassW(L"lumetra-test-save-parent", GetModuleHandleW(nullptr));
    }

    void SetUp() override
    {
        ASSERT_TRUE(frame_);
        // Kept so that TearDown puts back whatever cache the test found, whatever this test stored
        // meanwhile.
        saved_ = GetDisplaySettings().load();
        // The export must not depend on what the window shows behind the drawing.
        GetDisplaySettings().store(DisplaySettings{ColorTheme::AlwaysDark, true});
        // The load comes back with its picture however loaded the machine: the tests save it.
        SetFirstPictureBudget(20000);
        // ListLoadW takes a writable wchar_t*, so the path is copied into a string of its own.
        std::wstring name = source_;
        viewer_ = ListLoadW(frame_, &name[0], 0);
        ASSERT_TRUE(viewer_);
    }

    void TearDown() override
    {
        // The viewer is null when SetUp failed before the load, and may already be gone; only a
        // live window is closed.
        if (viewer_ && IsWindow(viewer_))
            ListCloseWindow(viewer_);
        SetFirstPictureBudget(kFirstPictureBudgetMs);
        GetDisplaySettings().store(saved_);
    }

    // Runs on the thread that created parent_; every other message takes the default path.
    static LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kRunOnWindowThread) {
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    ViewerState* State() const { return GetViewerState(viewer_); }

    ModalRun Save(const SaveDialogAnswer& answer)
    {
        // The save runs on this thread, so the dialogs it opens belong to it, while answer says
        // what the user types into them.
        return RunAnsweringModals([this] { SaveViewerImage(State(), viewer_); }, answer);
    }

    static SaveDialogAnswer Typing(const std::wstring& fileName, int filterIndex = 0)
    {
        SaveDialogAnswer answer;
        answer.fileName = fileName;
        answer.filterIndex = filterIndex;
        return answer;
    }

    // The one message box the run showed, checked for title, owner and text.
    void ExpectOnlyMessage(const ModalRun& run, const wchar_t* text)
    {
        // seen[0] is the Save dialog and seen[1] the message box; a count of exactly 2 rules out
        // any further modal.
        ASSERT_FALSE(run.timedOut);
        ASSERT_EQ(run.seen.size(), 2u);
        EXPECT_FALSE(run.seen[1].fileDialog);
        EXPECT_EQ(run.seen[1].title, L"Save Image As");
        EXPECT_EQ(run.seen[1].owner, parent_);
        EXPECT_EQ(run.seen[1].text, text);
    }

    static HWND parent_;
    static HWND frame_;
    TempDir dir_;
    // Declared after dir_ so that the folder exists when the drawing is written into it.
    const std::wstring source_ = dir_.Write(L"drawing.svg", kDrawing);
    HWND viewer_ = nullptr;
    DisplaySettings saved_ = {};
};

HWND SaveImageAsTest::parent_ = nullptr;
HWND SaveImageAsTest::frame_ = nullptr;

TEST_F(SaveImageAsTest, CancelWritesNothingAndSaysNothing)
{
    // A snapshot of the folder; comparing it again afterwards proves that the cancel wrote
    // nothing.
    const std::string before = FolderContents(dir_.path());
    const ModalRun run = Save(SaveDialogAnswer{});
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.seen.size(), 1u);
    const ModalSeen& dialog = run.seen[0];
    EXPECT_TRUE(dialog.fileDialog);
    EXPECT_EQ(dialog.title, L"Save Image As");
    EXPECT_EQ(dialog.owner, parent_);
    // The proposed name is the source's name without ".svg"; both folders get a trailing backslash
    // and are compared ignoring case, so that "C:\x" and "C:\x\" match.
    EXPECT_EQ(dialog.text, L"drawing");
    EXPECT_EQ(_wcsicmp((dialog.folder + L"\\").c_str(), (dir_.path() + L"\\").c_str()), 0) << Narrow(dialog.folder);
    EXPECT_EQ(FolderContents(dir_.path()), before);
}

TEST_F(SaveImageAsTest, SavesPngOfTheZoomedRendering)
{
    // Zooms so that the rendered bitmap grows past the drawing's 40 pixels; the saved file must
    // have the zoomed size, not the drawing's.
    ApplyZoom(State(), viewer_, 3, 200, 150);
    const int width = State()->bitmapWidth;
    const int height = State()->bitmapHeight;
    ASSERT_GT(width, 40);

    const ModalRun run = Save(Typing(L"zoomed.png"));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.seen.size(), 1u) << "a message: " << Narrow(run.seen.back().text);
    DecodedImage image;
    ASSERT_TRUE(DecodeImageFile(dir_.File(L"zoomed.png"), &image));
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    // Neither the dark background nor the checkerboard of the window: the right half is clear.
    EXPECT_EQ(image.At(width / 4, height / 2).r, 255);
    EXPECT_EQ(image.At(width / 4, height / 2).a, 255);
    EXPECT_EQ(image.At(width * 3 / 4, height / 2).a, 0);
    // drawing.svg and zoomed.png, and nothing else.
    EXPECT_EQ(CountEntries(dir_.path()), 2u);
}

// The format the written file turns out to be, or Refused when a message comes instead of a file.
enum class Outcome { Png, Jpeg, Refused };

struct NameCase {
    const wchar_t* typed;
    int filterIndex;
    const wchar_t* written;
    Outcome outcome;
};

// One dialog round each, so that ctest spreads them.
class SaveImageAsNameTest : public SaveImageAsTest, public testing::WithParamInterface<NameCase> {};

// Only the extension typed decides the format: the file's first four bytes are checked against the
// JPEG start marker with APP0 and against the PNG signature.
TEST_P(SaveImageAsNameTest, TypedExtensionDecidesTheFormat)
{
    const NameCase& c = GetParam();
    const std::string before = FolderContents(dir_.path());
    const size_t entries = CountEntries(dir_.path());
    const ModalRun run = Save(Typing(c.typed, c.filterIndex));
    if (c.outcome == Outcome::Refused) {
        ExpectOnlyMessage(run, kWrongExtension);
        EXPECT_EQ(FolderContents(dir_.path()), before);
        return;
    }
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.seen.size(), 1u);
    const std::string bytes = ReadBytes(dir_.File(c.written));
    EXPECT_EQ(bytes.compare(0, 4, c.outcome == Outcome::Jpeg ? "\xFF\xD8\xFF\xE0" : "\x89PNG"), 0);
    // Exactly one new entry, the file written under the expected name.
    EXPECT_EQ(CountEntries(dir_.path()), entries + 1);
}

INSTANTIATE_TEST_SUITE_P(Names, SaveImageAsNameTest,
                         testing::Values(NameCase{L"a.JPG", 0, L"a.JPG", Outcome::Jpeg},
                                         NameCase{L"b.Jpeg", 0, L"b.Jpeg", Outcome::Jpeg},
                                         NameCase{L"c.PNG", 0, L"c.PNG", Outcome::Png},
                                         // The JPEG filter entry does not override the name.
                                         NameCase{L"d.png", 2, L"d.png", Outcome::Png},
                                         // The dialog adds its default extension.
                                         NameCase{L"e", 0, L"e.png", Outcome::Png},
                                         NameCase{L"f.gif", 0, nullptr, Outcome::Refused},
                                         NameCase{L"g.jpe", 0, nullptr, Outcome::Refused}));

TEST_F(SaveImageAsTest, SourceGoneOrBrokenSinceRenderingIsReported)
{
    // Both cases run in turn in one test: the source is first deleted, then written again as
    // broken text; each time the save shows the one message and leaves the folder as it was.
    for (const char* change : {"deleted", "invalid"}) {
        SCOPED_TRACE(change);
        if (std::string(change) == "deleted")
            ASSERT_TRUE(DeleteFileW(source_.c_str()));
        else
            dir_.Write(L"drawing.svg", "<svg this is not");
        const std::string before = FolderContents(dir_.path());
        const ModalRun run = Save(Typing(L"out.png"));
        ExpectOnlyMessage(run, kCannotSave);
        EXPECT_EQ(FolderContents(dir_.path()), before);
    }
}

// The dialog runs a message loop: the window may zoom or load another file meanwhile, and the export
// still saves what was shown when the user asked.
TEST_F(SaveImageAsTest, ExportsWhatWasShownWhenTheDialogOpened)
{
    // The size shown when the dialog opens; the exported image must keep it after the view
    // changes.
    const int width = State()->bitmapWidth;
    const int height = State()->bitmapHeight;
    const std::wstring other =
        dir_.Write(L"other.svg", Svg("300", "30", "<rect width='300' height='30' fill='#0000ff'/>"));
    // Loads a 300 x 30 blue drawing and zooms, sent through parent_ so that it runs on the
    // window's thread while the dialog's loop is running.
    const std::function<void()> changeView = [&] {
        std::wstring name = other;
        ListLoadNextW(frame_, viewer_, &name[0], 0);
        ApplyZoom(State(), viewer_, 2, 10, 10);
    };
    SaveDialogAnswer answer = Typing(L"shown.png");
    answer.whileOpen = [&] { SendMessageW(parent_, kRunOnWindowThread, 0, reinterpret_cast<LPARAM>(&changeView)); };
    const ModalRun run = Save(answer);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.seen.size(), 1u);
    // Proves that the view did change, so matching the old size below is not a coincidence.
    EXPECT_NE(State()->bitmapWidth, width);

    DecodedImage image;
    ASSERT_TRUE(DecodeImageFile(dir_.File(L"shown.png"), &image));
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    // Red from the first drawing, not the blue of the one loaded while the dialog was open.
    EXPECT_EQ(image.At(1, 1).r, 255);
    EXPECT_EQ(image.At(1, 1).b, 0);
}

TEST_F(SaveImageAsTest, WithoutRenderingNothingOpens)
{
    // A file that cannot render leaves no bitmap; the save then opens no dialog and creates no
    // file.
    const std::wstring bad = dir_.Write(L"bad.svg", "not a drawing");
    std::wstring name = bad;
    ListLoadNextW(frame_, viewer_, &name[0], 0);
    ASSERT_FALSE(State()->bitmap);
    const ModalRun run = Save(Typing(L"out.png"));
    EXPECT_TRUE(run.seen.empty());
    EXPECT_EQ(GetFileAttributesW(dir_.File(L"out.png").c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
