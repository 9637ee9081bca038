// The settings dialog: the user picks the colour theme and the checkerboard; OK saves both to the
// settings file and the process-wide cache.
#pragma once

#include "settings/settings.h"

#include <windows.h>

#include <mutex>

// Serialises saves: reading the old theme, both file writes, the rollback and the cache store.
// Constant-initialised, so it is usable from the moment the library is loaded. Never held while a
// message loop runs (a message box, a dialog); readers of the cache never take it.
extern std::mutex settingsMutex;

// Runs the dialog modally, owned by the root window of viewerWindow. After OK the viewer window
// takes the new settings at once if it still has its state; other windows follow on their timers.
void OpenSettingsDialog(HWND viewerWindow);

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog's save: writes the theme and then the checkerboard to the INI file at iniPath, and
// stores both in the cache once both writes succeeded; all under settingsMutex. False when there is
// no path, the theme is not 0 to 3, or a write fails. The cache is then unchanged, and if only the
// checkerboard could not be written, the theme is put back to its previous text (cut to 31
// characters) or removed when it had none.
bool SaveDisplaySettings(const wchar_t* iniPath, DisplaySettings settings);
