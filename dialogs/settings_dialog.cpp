// The settings dialog: the user picks the colour theme and the checkerboard; OK saves both to the
// settings file and the process-wide cache.
#include "dialogs/settings_dialog.h"

#include "base/boundary.h"
#include "base/module.h"
#include "resources/resource.h"
#include "settings/settings.h"

#include <iterator>

namespace {

constexpr wchar_t kTitle[] = L"Vistrel Settings";

// In ColorTheme order: an entry's index is its theme value.
constexpr const wchar_t* kThemeNames[] = {L"Follow Windows", L"Always light", L"Always dark",
                                          L"Follow Total Commander"};

void FillControls(HWND dialog)
{
    const DisplaySettings settings = GetDisplaySettings().load();
    for (const wchar_t* name : kThemeNames)
        SendDlgItemMessageW(dialog, IDC_COLOR_THEME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendDlgItemMessageW(dialog, IDC_COLOR_THEME, CB_SETCURSEL, static_cast<WPARAM>(settings.colorTheme), 0);
    CheckDlgButton(dialog, IDC_CHECKERBOARD, settings.checkerboard ? BST_CHECKED : BST_UNCHECKED);
}

constexpr wchar_t kSaveFailed[] = L"Could not save your settings to lumetra.ini.";

void OnOk(HWND dialog)
{
    const LRESULT index = SendDlgItemMessageW(dialog, IDC_COLOR_THEME, CB_GETCURSEL, 0, 0);
    // CB_ERR (no entry selected) lands here too: nothing to save, nothing to say.
    if (index < 0 || index >= static_cast<LRESULT>(std::size(kThemeNames)))
        return;
    const DisplaySettings settings = {static_cast<ColorTheme>(index),
                                      IsDlgButtonChecked(dialog, IDC_CHECKERBOARD) == BST_CHECKED};
    if (SaveSettingsFile(settings)) {
        EndDialog(dialog, IDOK);
        return;
    }
    // The mutex is free again: the box runs a message loop, in which another settings dialog of
    // this thread may save. The file name is the one the user knows, whatever the full path.
    MessageBoxW(dialog, kSaveFailed, kTitle, MB_OK | MB_ICONERROR);
}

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

bool ToggleCheckerboardSetting(HWND owner)
{
    DisplaySettings settings = GetDisplaySettings().load();
    settings.checkerboard = !settings.checkerboard;
    if (SaveSettingsFile(settings))
        return true;
    MessageBoxW(owner, kSaveFailed, kTitle, MB_OK | MB_ICONERROR);
    return false;
}

bool OpenSettingsDialog(HWND owner)
{
    const INT_PTR result =
        DialogBoxParamW(PluginModule(), MAKEINTRESOURCEW(IDD_SETTINGS), owner, SettingsDialogProc, 0);
    if (result == -1)
        MessageBoxW(owner, L"Could not open the settings dialog.", kTitle, MB_OK | MB_ICONERROR);
    return result == IDOK;
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    return Guarded<INT_PTR>(FALSE, [&] { return HandleDialogMessage(dialog, message, wParam); });
}
