// Driving modal dialogs from a helper thread, as a user would, while the thread under test runs
// their message loop: finding them, reading controls, clicking and pressing keys.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

// A visible dialog (class #32770) of the thread with this caption, and owned by owner unless that
// is null; waited for up to timeoutMs. Null if none appeared.
HWND WaitForDialog(DWORD threadId, const std::wstring& caption, HWND owner, DWORD timeoutMs);

// Waits for the window to be destroyed; false if it still exists after timeoutMs.
bool WaitUntilGone(HWND window, DWORD timeoutMs);

// Every visible dialog of the thread, in no particular order.
std::wstring DescribeDialogs(DWORD threadId);

// Clicks a dialog's button. Posted: the click may start a message loop (a message box) of its own.
void ClickButton(HWND dialog, int id);

// Presses and releases a key in the thread's focused window (the window itself if none has the
// focus), as the keyboard would: posted, so that the dialog manager sees it first.
void PressKey(DWORD threadId, HWND fallback, UINT key);

// The window the thread's keyboard input goes to, or null.
HWND FocusOf(DWORD threadId);

std::wstring WindowText(HWND window);

// Closes every dialog the thread still shows (Esc), until the flag turns true or timeoutMs pass.
// For the end of a test that must leave nothing open, whatever went wrong before.
void CloseDialogsUntil(DWORD threadId, const std::atomic<bool>& done, DWORD timeoutMs);
