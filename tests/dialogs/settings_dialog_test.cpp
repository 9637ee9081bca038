// The settings dialog: its template as compiled into the plugin, and the dialog driven the way a
// user drives it, saving into the settings file beside the module.
#include "dialogs/settings_dialog.h"

#include "resources/resource.h"

#include "base/lister_api.h"
#include "settings/settings.h"
#include "viewer/viewer_ops.h"

#include "support/dialog_driver.h"
#include "support/run_in_copy.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

// ---- The template ----

// The dialog tests below run this program's own copy of the template; the static checks of both
// DLLs (tests/static/check_pe.py) hold the plugin's copy to its layout. Both must be the same bytes.
std::string DialogTemplateBytes(HMODULE module)
{
    HRSRC resource =
        FindResourceExW(module, RT_DIALOG, MAKEINTRESOURCEW(IDD_SETTINGS), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (!resource)
        return {};
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    return data ? std::string(data, SizeofResource(module, resource)) : std::string();
}

TEST(SettingsDialogTemplate, TestProgramHasThePluginsTemplate)
{
    HMODULE plugin = LoadLibraryExW(PluginPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(plugin) << "cannot load " << Narrow(PluginPath());
    const std::string inPlugin = DialogTemplateBytes(plugin);
    FreeLibrary(plugin);
    EXPECT_FALSE(inPlugin.empty()) << "no English (United States) dialog in the plugin";
    EXPECT_EQ(DialogTemplateBytes(GetModuleHandleW(nullptr)), inPlugin);
}

// ---- The dialog ----

// Each test below runs in a copy of this program named so, alone in a fresh folder: the dialog
// then saves into lumetra.ini beside it, as beside the plugin.
constexpr wchar_t kCopyName[] = L"lumetra.exe";
constexpr wchar_t kCaption[] = L"Vistrel Settings";
constexpr DWORD kWaitMs = 10000;
const std::wstring kThemeNames[] = {L"Follow Windows", L"Always light", L"Always dark", L"Follow Total Commander"};

// What the helper thread sees of the dialog.
struct DialogView {
    bool found = false;
    HWND owner = nullptr;
    std::vector<std::wstring> themes;
    LRESULT selected = -2;
    LRESULT checked = -2;
    bool focusOnThemes = false;
};

// The dialog is found as soon as it exists; under load the focus it sets on showing may come a
// moment later. Waits until the control has it, or the time is up.
void WaitForFocus(HWND control, DWORD thread)
{
    const DWORD start = GetTickCount();
    while (control && FocusOf(thread) != control && GetTickCount() - start < kWaitMs)
        Sleep(10);
}

DialogView Look(HWND dialog, DWORD thread)
{
    DialogView view;
    if (!dialog)
        return view;
    view.found = true;
    view.owner = GetWindow(dialog, GW_OWNER);
    HWND themes = GetDlgItem(dialog, 1001);
    const LRESULT count = SendMessageW(themes, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        if (SendMessageW(themes, CB_GETLBTEXTLEN, i, 0) < 64)
            SendMessageW(themes, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        view.themes.push_back(text);
    }
    view.selected = SendMessageW(themes, CB_GETCURSEL, 0, 0);
    view.checked = SendMessageW(GetDlgItem(dialog, 1002), BM_GETCHECK, 0, 0);
    view.focusOnThemes = FocusOf(thread) == themes;
    return view;
}

// The user picks a theme and clicks the check box.
void Choose(HWND dialog, ColorTheme theme, bool toggleCheckerboard)
{
    SendMessageW(GetDlgItem(dialog, 1001), CB_SETCURSEL, static_cast<WPARAM>(theme), 0);
    if (toggleCheckerboard)
        SendMessageW(GetDlgItem(dialog, 1002), BM_CLICK, 0, 0);
}

// What a message box shows: its static texts, its icon and its visible buttons.
struct MessageBoxView {
    bool found = false;
    std::wstring text;
    HICON icon = nullptr;
    std::vector<std::wstring> buttons;
    bool ownerDisabled = false;
    bool mutexFree = false;
};

MessageBoxView LookAtMessageBox(HWND box, HWND owner)
{
    MessageBoxView view;
    if (!box)
        return view;
    view.found = true;
    view.ownerDisabled = !IsWindowEnabled(owner);
    // While the box runs its message loop nobody may hold the mutex.
    view.mutexFree = settingsMutex.try_lock();
    if (view.mutexFree)
        settingsMutex.unlock();
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        if (!IsWindowVisible(child))
            continue;
        if (lstrcmpiW(className, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            view.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
        else if (lstrcmpiW(className, L"Static") == 0)
            view.text += WindowText(child);
        else if (lstrcmpiW(className, L"Button") == 0)
            view.buttons.push_back(WindowText(child));
    }
    return view;
}

// In the copy: the settings file the dialog saves to.
std::wstring CopyIni()
{
    return CopyFolder() + L"\\lumetra.ini";
}


// One key of section Display in the copy's settings file; "<missing>" when absent.
std::wstring DisplayValue(const wchar_t* key)
{
    wchar_t value[64] = {};
    GetPrivateProfileStringW(L"Display", key, L"<missing>", value, 64, CopyIni().c_str());
    return value;
}

// A stand-in for Lister: a top-level window holding viewer windows.
class SettingsDialogTest : public testing::Test {
protected:
    // The stand-in goes with the copy's process: destroying a top-level window waits two seconds
    // for a window manager under Wine.
    void TearDown() override
    {
        for (HWND viewer : viewers_)
            if (IsWindow(viewer))
                ListCloseWindow(viewer);
    }

    HWND Lister()
    {
        if (!lister_) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"lumetra-test-lister";
            RegisterClassW(&wc);
            lister_ = CreateWindowExW(0, wc.lpszClassName, L"Lister", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                      nullptr, wc.hInstance, nullptr);
        }
        return lister_;
    }

    // A viewer window with a drawing, as Lister opens it.
    HWND OpenViewer()
    {
        std::wstring path =
            WriteBesideCopy(L"drawing.svg", Svg("32", "16", "<rect width='16' height='16' fill='#00ff00'/>"));
        HWND viewer = ListLoadW(Lister(), &path[0], 0);
        viewers_.push_back(viewer);
        return viewer;
    }

    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    // Milliseconds until the condition held, pumping messages meanwhile; -1 if it did not within limitMs.
    static long PumpUntil(const std::function<bool()>& condition, DWORD limitMs)
    {
        const DWORD start = GetTickCount();
        while (!condition()) {
            if (GetTickCount() - start > limitMs)
                return -1;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            Pump();
        }
        return static_cast<long>(GetTickCount() - start);
    }

    // Opens the dialog from the window on this thread while the script drives it from another,
    // handed the dialog (null if none appeared). Whatever is left open afterwards gets Esc.
    static void RunDialog(HWND from, const std::function<void(HWND dialog, DWORD thread)>& script)
    {
        const DWORD thread = GetCurrentThreadId();
        std::atomic<bool> returned{false};
        std::thread helper([&] {
            script(WaitForDialog(thread, kCaption, nullptr, kWaitMs), thread);
            CloseDialogsUntil(thread, returned, kWaitMs);
        });
        OpenViewerSettings(from);
        returned = true;
        helper.join();
    }

    static void ExpectCache(DisplaySettings expected)
    {
        const DisplaySettings cache = GetDisplaySettings().load();
        EXPECT_EQ(cache.colorTheme, expected.colorTheme);
        EXPECT_EQ(cache.checkerboard, expected.checkerboard);
    }

    HWND lister_ = nullptr;
    std::vector<HWND> viewers_;
};

const std::string kLightWithCheckerboard = "[Display]\r\ncolorTheme=1\r\nCheckerboard=1\r\n[Other]\r\nname=value\r\n";

TEST_F(SettingsDialogTest, WithoutFileShowsDefaultsAndOkCreatesIt)
{
    if (RunCurrentTestInCopy(kCopyName))
        return;
    wchar_t beside[kPathLength];
    ASSERT_TRUE(GetSettingsIniPath(beside));
    ASSERT_EQ(Narrow(beside), Narrow(CopyIni()));
    HWND viewer = OpenViewer();
    ASSERT_TRUE(viewer);

    DialogView view;
    bool closed = false;
    RunDialog(viewer, [&](HWND dialog, DWORD thread) {
        WaitForFocus(GetDlgItem(dialog, 1001), thread);
        view = Look(dialog, thread);
        if (!dialog)
            return;
        ClickButton(dialog, IDOK);
        closed = WaitUntilGone(dialog, kWaitMs);
    });

    ASSERT_TRUE(view.found);
    EXPECT_EQ(view.owner, Lister());
    EXPECT_EQ(view.themes, std::vector<std::wstring>(std::begin(kThemeNames), std::end(kThemeNames)));
    EXPECT_EQ(view.selected, static_cast<LRESULT>(ColorTheme::FollowWindows));
    EXPECT_EQ(view.checked, BST_CHECKED);
    EXPECT_TRUE(view.focusOnThemes);
    EXPECT_TRUE(closed);
    EXPECT_EQ(DisplayValue(L"colorTheme"), L"0");
    EXPECT_EQ(DisplayValue(L"Checkerboard"), L"1");
    ExpectCache({ColorTheme::FollowWindows, true});
}

// ---- OK and Enter ----

struct ConfirmCase {
    const char* name;
    bool enterKey; // else the OK button
};

void PrintTo(const ConfirmCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsDialogConfirmTest : public SettingsDialogTest, public testing::WithParamInterface<ConfirmCase> {};

// The window that opened the dialog takes the new look at once (its own timer is stopped here, so
// only the dialog can have refreshed it); a second window follows on its timer.
TEST_P(SettingsDialogConfirmTest, SavesAndRefreshesWindows)
{
    if (RunCurrentTestInCopy(kCopyName))
        return;
    SCOPED_TRACE(GetParam().name);
    WriteBesideCopy(L"lumetra.ini", kLightWithCheckerboard);
    ExpectCache({ColorTheme::AlwaysLight, true});
    HWND opener = OpenViewer();
    HWND other = OpenViewer();
    ASSERT_TRUE(opener && other);
    KillTimer(opener, kThemeTimerId);
    ViewerState* openerState = GetViewerState(opener);
    ViewerState* otherState = GetViewerState(other);
    ASSERT_FALSE(openerState->dark);
    const HBITMAP openerBitmap = openerState->bitmap;
    ValidateRect(opener, nullptr);

    DialogView view;
    LRESULT checkedAfterClick = -2;
    bool closed = false;
    RunDialog(opener, [&](HWND dialog, DWORD thread) {
        view = Look(dialog, thread);
        if (!dialog)
            return;
        Choose(dialog, ColorTheme::AlwaysDark, true);
        checkedAfterClick = SendMessageW(GetDlgItem(dialog, 1002), BM_GETCHECK, 0, 0);
        if (GetParam().enterKey)
            PressKey(thread, dialog, VK_RETURN);
        else
            ClickButton(dialog, IDOK);
        closed = WaitUntilGone(dialog, kWaitMs);
    });

    ASSERT_TRUE(view.found);
    EXPECT_EQ(view.selected, static_cast<LRESULT>(ColorTheme::AlwaysLight));
    EXPECT_EQ(view.checked, BST_CHECKED);
    EXPECT_EQ(checkedAfterClick, BST_UNCHECKED);
    EXPECT_TRUE(closed);
    EXPECT_EQ(DisplayValue(L"colorTheme"), L"2");
    EXPECT_EQ(DisplayValue(L"Checkerboard"), L"0");
    ExpectCache({ColorTheme::AlwaysDark, false});

    EXPECT_TRUE(openerState->dark);
    EXPECT_FALSE(openerState->checkerboard);
    EXPECT_NE(openerState->bitmap, openerBitmap) << "not rendered again";
    EXPECT_TRUE(GetUpdateRect(opener, nullptr, FALSE)) << "not repainted";

    const long followedAfter = PumpUntil([&] { return otherState->dark && !otherState->checkerboard; }, 3000);
    EXPECT_GE(followedAfter, 0) << "the second window did not follow";
    EXPECT_LE(followedAfter, 1500);
}

INSTANTIATE_TEST_SUITE_P(Ways, SettingsDialogConfirmTest,
                         testing::Values(ConfirmCase{"OK button", false}, ConfirmCase{"Enter", true}));

// ---- Cancel, Esc and the close button ----

enum class Dismiss { CancelButton, EscapeKey, CloseButton };

struct CancelCase {
    const char* name;
    Dismiss dismiss;
    bool withFile;
};

void PrintTo(const CancelCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsDialogCancelTest : public SettingsDialogTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(SettingsDialogCancelTest, ChangesNothing)
{
    if (RunCurrentTestInCopy(kCopyName))
        return;
    const CancelCase& c = GetParam();
    SCOPED_TRACE(c.name);
    if (c.withFile)
        WriteBesideCopy(L"lumetra.ini", kLightWithCheckerboard);
    const DisplaySettings before = GetDisplaySettings().load();
    const std::string fileBefore = ReadBytes(CopyIni());
    HWND viewer = OpenViewer();
    ASSERT_TRUE(viewer);

    bool found = false, closed = false;
    RunDialog(viewer, [&](HWND dialog, DWORD thread) {
        found = dialog != nullptr;
        if (!dialog)
            return;
        Choose(dialog, ColorTheme::FollowHost, true);
        switch (c.dismiss) {
        case Dismiss::CancelButton:
            ClickButton(dialog, IDCANCEL);
            break;
        case Dismiss::EscapeKey:
            PressKey(thread, dialog, VK_ESCAPE);
            break;
        case Dismiss::CloseButton:
            PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        }
        closed = WaitUntilGone(dialog, kWaitMs);
    });

    ASSERT_TRUE(found);
    EXPECT_TRUE(closed);
    EXPECT_EQ(ReadBytes(CopyIni()), fileBefore);
    EXPECT_EQ(GetFileAttributesW(CopyIni().c_str()) != INVALID_FILE_ATTRIBUTES, c.withFile);
    ExpectCache(before);
}

INSTANTIATE_TEST_SUITE_P(Ways, SettingsDialogCancelTest,
                         testing::Values(CancelCase{"Cancel button", Dismiss::CancelButton, true},
                                         CancelCase{"Esc", Dismiss::EscapeKey, false},
                                         CancelCase{"close button", Dismiss::CloseButton, true}));

// ---- A save that fails ----

enum class Obstacle {
    FolderInTheWay,     // the settings file's name is taken by a folder
    HeldWithoutSharing, // another program has the file open and shares it with nobody
};

struct FailureCase {
    const char* name;
    Obstacle obstacle;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsDialogFailureTest : public SettingsDialogTest, public testing::WithParamInterface<FailureCase> {};

// The user is told, the dialog stays open with the choices made, and nothing changed. Once the
// obstacle is gone, OK saves (a held file); or the user gives up with Cancel (a folder).
TEST_P(SettingsDialogFailureTest, TellsUserAndKeepsDialogOpen)
{
    if (RunCurrentTestInCopy(kCopyName))
        return;
    const FailureCase& c = GetParam();
    SCOPED_TRACE(c.name);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.obstacle == Obstacle::FolderInTheWay) {
        ASSERT_TRUE(CreateDirectoryW(CopyIni().c_str(), nullptr));
    } else {
        WriteBesideCopy(L"lumetra.ini", kLightWithCheckerboard);
        held = CreateFileW(CopyIni().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    const DisplaySettings before = GetDisplaySettings().load();
    HWND viewer = OpenViewer();
    ASSERT_TRUE(viewer);

    bool found = false, boxGone = false, closed = false;
    MessageBoxView box;
    DialogView afterBox;
    bool openAfterBox = false;
    DisplaySettings cacheDuringBox = {};
    RunDialog(viewer, [&](HWND dialog, DWORD thread) {
        found = dialog != nullptr;
        if (!dialog)
            return;
        Choose(dialog, ColorTheme::AlwaysDark, true);
        ClickButton(dialog, IDOK);
        HWND boxWindow = WaitForDialog(thread, kCaption, dialog, kWaitMs);
        box = LookAtMessageBox(boxWindow, dialog);
        cacheDuringBox = GetDisplaySettings().load();
        if (!boxWindow)
            return;
        PressKey(thread, boxWindow, VK_RETURN);
        boxGone = WaitUntilGone(boxWindow, kWaitMs);
        openAfterBox = IsWindowVisible(dialog) && IsWindowEnabled(dialog);
        afterBox = Look(dialog, thread);
        if (c.obstacle == Obstacle::HeldWithoutSharing) {
            CloseHandle(held);
            held = INVALID_HANDLE_VALUE;
            ClickButton(dialog, IDOK);
        } else {
            ClickButton(dialog, IDCANCEL);
        }
        closed = WaitUntilGone(dialog, kWaitMs);
    });
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);

    ASSERT_TRUE(found);
    ASSERT_TRUE(box.found) << "no message box; dialogs: " << Narrow(DescribeDialogs(GetCurrentThreadId()));
    EXPECT_EQ(box.text, L"Could not save your settings to lumetra.ini.");
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(box.icon, LoadIconW(nullptr, IDI_ERROR)) << "not the error icon";
    EXPECT_TRUE(box.ownerDisabled) << "the box is not modal to the dialog";
    EXPECT_TRUE(box.mutexFree) << "the mutex is held while the message box is up";
    EXPECT_EQ(cacheDuringBox.colorTheme, before.colorTheme);
    EXPECT_EQ(cacheDuringBox.checkerboard, before.checkerboard);
    EXPECT_TRUE(boxGone);
    EXPECT_TRUE(openAfterBox);
    EXPECT_EQ(afterBox.selected, static_cast<LRESULT>(ColorTheme::AlwaysDark)) << "the user's choice was lost";
    EXPECT_EQ(afterBox.checked, BST_UNCHECKED) << "the user's choice was lost";
    EXPECT_TRUE(closed);

    if (c.obstacle == Obstacle::HeldWithoutSharing) {
        EXPECT_EQ(DisplayValue(L"colorTheme"), L"2");
        EXPECT_EQ(DisplayValue(L"Checkerboard"), L"0");
        ExpectCache({ColorTheme::AlwaysDark, false});
    } else {
        const DWORD attributes = GetFileAttributesW(CopyIni().c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
        ExpectCache(before);
        RemoveDirectoryW(CopyIni().c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Obstacles, SettingsDialogFailureTest,
                         testing::Values(FailureCase{"folder in the way", Obstacle::FolderInTheWay},
                                         FailureCase{"held without sharing", Obstacle::HeldWithoutSharing}));

// ---- Unusual states ----

// With no theme selected OK does nothing at all: no save, no message, the dialog stays.
TEST_F(SettingsDialogTest, OkWithoutSelectedThemeDoesNothing)
{
    if (RunCurrentTestInCopy(kCopyName))
        return;
    HWND viewer = OpenViewer();
    ASSERT_TRUE(viewer);

    bool found = false, answered = false, stillOpen = false, boxShown = true, closed = false;
    RunDialog(viewer, [&](HWND dialog, DWORD thread) {
        found = dialog != nullptr;
        if (!dialog)
            return;
        SendMessageW(GetDlgItem(dialog, 1001), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        // Sent, so that it has been handled when the call returns; a message box would hold it up.
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0, SMTO_NORMAL, 3000, &result) != 0;
        boxShown = WaitForDialog(thread, kCaption, dialog, 300) != nullptr;
        stillOpen = IsWindowVisible(dialog);
        PressKey(thread, dialog, VK_ESCAPE);
        closed = WaitUntilGone(dialog, kWaitMs);
    });

    ASSERT_TRUE(found);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(boxShown);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(closed);
    EXPECT_EQ(GetFileAttributesW(CopyIni().c_str()), INVALID_FILE_ATTRIBUTES);
    ExpectCache(kDefaultDisplaySettings);
}

enum class Opener { StateDetached, ClosedMeanwhile };

struct OpenerCase {
    const char* name;
    Opener opener;
};

void PrintTo(const OpenerCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsDialogOpenerTest : public SettingsDialogTest, public testing::WithParamInterface<OpenerCase> {};

// A window without its state, or one closed while the dialog is open: OK still saves, and nothing
// touches the window.
TEST_P(SettingsDialogOpenerTest, OkStillSaves)
{
    if (RunCurrentTestInCopy(kCopyName))
        return;
    SCOPED_TRACE(GetParam().name);
    WriteBesideCopy(L"lumetra.ini", kLightWithCheckerboard);
    ExpectCache({ColorTheme::AlwaysLight, true});
    HWND viewer = OpenViewer();
    ASSERT_TRUE(viewer);
    KillTimer(viewer, kThemeTimerId);
    ViewerState* state = GetViewerState(viewer);
    if (GetParam().opener == Opener::StateDetached)
        SetWindowLongPtrW(viewer, GWLP_USERDATA, 0);

    bool found = false, viewerGone = false, closed = false;
    RunDialog(viewer, [&](HWND dialog, DWORD) {
        found = dialog != nullptr;
        if (!dialog)
            return;
        if (GetParam().opener == Opener::ClosedMeanwhile) {
            PostMessageW(viewer, WM_CLOSE, 0, 0);
            viewerGone = WaitUntilGone(viewer, kWaitMs);
        }
        Choose(dialog, ColorTheme::AlwaysDark, true);
        ClickButton(dialog, IDOK);
        closed = WaitUntilGone(dialog, kWaitMs);
    });

    ASSERT_TRUE(found);
    EXPECT_TRUE(closed);
    EXPECT_EQ(DisplayValue(L"colorTheme"), L"2");
    EXPECT_EQ(DisplayValue(L"Checkerboard"), L"0");
    ExpectCache({ColorTheme::AlwaysDark, false});
    if (GetParam().opener == Opener::StateDetached) {
        EXPECT_FALSE(state->dark) << "a window without state was refreshed";
        SetWindowLongPtrW(viewer, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    } else {
        EXPECT_TRUE(viewerGone);
    }
}

INSTANTIATE_TEST_SUITE_P(Openers, SettingsDialogOpenerTest,
                         testing::Values(OpenerCase{"state detached", Opener::StateDetached},
                                         OpenerCase{"closed meanwhile", Opener::ClosedMeanwhile}));

// ---- The checkerboard key ----

// B turns the checkerboard over as the dialog's check box and OK would: into the same file, keeping
// the theme and the file's other lines, into the cache, and onto the window at once. A held key's
// repeats turn nothing.
TEST_F(SettingsDialogTest, CheckerboardKeySavesLikeTheDialog)
{
    if (RunCurrentTestInCopy(kCopyName))
        return;
    WriteBesideCopy(L"lumetra.ini", kLightWithCheckerboard);
    ExpectCache({ColorTheme::AlwaysLight, true});
    HWND viewer = OpenViewer();
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(GetViewerState(viewer)->checkerboard);

    EXPECT_EQ(SendMessageW(viewer, WM_KEYDOWN, 'B', 1), 0);
    EXPECT_EQ(DisplayValue(L"Checkerboard"), L"0");
    EXPECT_EQ(DisplayValue(L"colorTheme"), L"1");
    wchar_t other[16] = {};
    GetPrivateProfileStringW(L"Other", L"name", L"", other, 16, CopyIni().c_str());
    EXPECT_EQ(std::wstring(other), L"value");
    ExpectCache({ColorTheme::AlwaysLight, false});
    EXPECT_FALSE(GetViewerState(viewer)->checkerboard);

    SendMessageW(viewer, WM_KEYDOWN, 'B', 0x40000001);
    EXPECT_EQ(DisplayValue(L"Checkerboard"), L"0");
    SendMessageW(viewer, WM_KEYDOWN, 'B', 1);
    EXPECT_EQ(DisplayValue(L"Checkerboard"), L"1");
    EXPECT_TRUE(GetViewerState(viewer)->checkerboard);
}

// A save that fails says so as the dialog's does, owned by the window's root, and changes nothing.
TEST_F(SettingsDialogTest, CheckerboardKeyThatCannotSaveTellsUser)
{
    if (RunCurrentTestInCopy(kCopyName))
        return;
    ASSERT_TRUE(CreateDirectoryW(CopyIni().c_str(), nullptr));
    const DisplaySettings before = GetDisplaySettings().load();
    HWND viewer = OpenViewer();
    ASSERT_TRUE(viewer);
    const bool shown = GetViewerState(viewer)->checkerboard;

    const DWORD thread = GetCurrentThreadId();
    std::atomic<bool> returned{false};
    MessageBoxView box;
    std::thread helper([&] {
        HWND boxWindow = WaitForDialog(thread, kCaption, Lister(), kWaitMs);
        box = LookAtMessageBox(boxWindow, Lister());
        if (boxWindow)
            PressKey(thread, boxWindow, VK_RETURN);
        CloseDialogsUntil(thread, returned, kWaitMs);
    });
    SendMessageW(viewer, WM_KEYDOWN, 'B', 1);
    returned = true;
    helper.join();

    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.text, L"Could not save your settings to lumetra.ini.");
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(box.icon, LoadIconW(nullptr, IDI_ERROR)) << "not the error icon";
    EXPECT_TRUE(box.mutexFree) << "the mutex is held while the message box is up";
    ExpectCache(before);
    EXPECT_EQ(GetViewerState(viewer)->checkerboard, shown);
    RemoveDirectoryW(CopyIni().c_str());
}

} // namespace
