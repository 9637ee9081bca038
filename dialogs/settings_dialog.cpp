// The settings dialog: the user picks the colour theme and the checkerboard; OK saves both to the
// settings file and the process-wide cache.
#include "settings/settings_dialog.h"

#include "host/boundary.h"

#include "host/module.h"
#include "resources/resource.h"
#include "viewer/viewer_state.h"

std::mutex settingsMutex;

namespace {

constexpr wchar_t kTitle[] = L"Vistrel Settings";
constexpr wchar_t kSection[] = L"Display";
constexpr wchar_t kThemeKey[] = L"colorTheme";
constexpr wchar_t kCheckerboardKey[] = L"Checkerboard";

// In ColorTheme order: an entry's index is its theme value.
constexpr const wchar_t* kThemeNames[] = {L"Follow Windows", L"Always light", L"Always dark",
                                          L"Follow Total Commander"};

// Room for the theme text kept for a rollback, terminator included; longer texts come back cut.
constexpr DWORD kPreviousThemeLength = 32;

void FillControls(HWND dialog)
{
    const DisplaySettings settings = GetDisplaySettings().load();
    for (const wchar_t* name : kThemeNames)
        SendDlgItemMessageW(dialog, IDC_COLOR_THEME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendDlgItemMessageW(dialog, IDC_COLOR_THEME, CB_SETCURSEL, static_cast<WPARAM>(settings.colorTheme), 0);
    CheckDlgButton(dialog, IDC_CHECKERBOARD, settings.checkerboard ? BST_CHECKED : BST_UNCHECKED);
}

void OnOk(HWND dialog)
{
    const LRESULT index = SendDlgItemMessageW(dialog, IDC_COLOR_THEME, CB_GETCURSEL, 0, 0);
    // CB_ERR (no entry selected) lands here too: nothing to save, nothing to say.
    if (index < FollowWindows || index > FollowHost)
        return;
    const DisplaySettings settings = {static_cast<int32_t>(index),
                                      IsDlgButtonChecked(dialog, IDC_CHECKERBOARD) == BST_CHECKED};
    wchar_t path[kSettingsPathLength];
    if (SaveDisplaySettings(GetSettingsIniPath(path) ? path : nullptr, settings)) {
        EndDialog(dialog, IDOK);
        return;
    }
    // The mutex is free again: the box runs a message loop, in which another settings dialog of
    // this thread may save. The file name is the one the user knows, whatever the full path.
    MessageBoxW(dialog, L"Could not save your settings to lumetra.ini.", kTitle, MB_OK | MB_ICONERROR);
}

} // namespace

void OpenSettingsDialog(HWND viewerWindow)
{
    HWND owner = GetAncestor(viewerWindow, GA_ROOT);
    const INT_PTR result =
        DialogBoxParamW(PluginModule(), MAKEINTRESOURCEW(IDD_SETTINGS), owner, SettingsDialogProc, 0);
    if (result == IDOK) {
        // Looked up afresh: the window may have been closed, and its state freed, meanwhile.
        if (ViewerState* state = GetViewerState(viewerWindow))
            RefreshTheme(state, viewerWindow);
    } else if (result == -1) {
        MessageBoxW(owner, L"Could not open the settings dialog.", kTitle, MB_OK | MB_ICONERROR);
    }
}

namespace {

INT_PTR HandleDialogMessage(HWND dialog, UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_INITDIALOG:
        FillControls(dialog);
        // The dialog manager then focuses the first tab stop, the theme list.
        return TRUE;
    case WM_COMMAND:
        // Esc and the caption's close button arrive as IDCANCEL, Enter as IDOK; notification
        // codes do not matter.
        switch (LOWORD(wParam)) {
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDOK:
            OnOk(dialog);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    return Guarded<INT_PTR>(FALSE, [&] { return HandleDialogMessage(dialog, message, wParam); });
}

bool SaveDisplaySettings(const wchar_t* iniPath, DisplaySettings settings)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    // An empty name would send the private-profile functions to a file in the Windows folder.
    if (!iniPath || !iniPath[0] || settings.colorTheme < FollowWindows || settings.colorTheme > FollowHost)
        return false;

    wchar_t previous[kPreviousThemeLength] = {};
    const DWORD previousLength =
        GetPrivateProfileStringW(kSection, kThemeKey, nullptr, previous, kPreviousThemeLength, iniPath);
    const wchar_t theme[] = {static_cast<wchar_t>(L'0' + settings.colorTheme), L'\0'};
    if (!WritePrivateProfileStringW(kSection, kThemeKey, theme, iniPath))
        return false;
    if (!WritePrivateProfileStringW(kSection, kCheckerboardKey, settings.checkerboard ? L"1" : L"0", iniPath)) {
        // Never leave the file holding one save's theme with another's checkerboard. A key that
        // was missing or empty goes again; there is nothing better to do should this write fail.
        WritePrivateProfileStringW(kSection, kThemeKey, previousLength ? previous : nullptr, iniPath);
        return false;
    }
    GetDisplaySettings().store(settings);
    return true;
}
