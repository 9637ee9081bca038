// The settings dialog: the user picks the colour theme and the checkerboard; OK saves both to the
// settings file and the process-wide cache.
#pragma once

#include <windows.h>

// Runs the dialog modally, owned by owner. True when the user saved new settings with OK; false
// for a cancel and for a dialog that could not be opened, which it has told the user about.
bool OpenSettingsDialog(HWND owner);

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Saves the settings with the checkerboard turned over, as OK in the dialog saves them (same
// file, lock and rollback), and tells the user, owning the message by owner, when that fails.
// True when saved.
bool ToggleCheckerboardSetting(HWND owner);
