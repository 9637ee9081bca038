// The wait cursor for work that holds the window's thread, such as an export rendering anew.
#pragma once

#include <windows.h>

// Shows the system's wait cursor for as long as this lives, then the cursor shown before. No
// message is handled meanwhile, so nothing sets another one.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};
