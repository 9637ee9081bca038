// Drives a modal loop (a dialog or a popup menu) of the test's thread from another thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// A visible top-level window of this process with that class and, when given, that title.
HWND FindProcessWindow(const wchar_t* className, const wchar_t* title = nullptr);

// Waits on its own thread for a window that find() returns, then runs act() on it once. The
// destructor waits for the thread; a window that never came makes found() false.
class ModalDriver {
public:
    ModalDriver(std::function<HWND()> find, std::function<void(HWND)> act, DWORD timeoutMs = 5000);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    bool found() const { return found_; }

private:
    std::atomic<bool> found_{false};
    std::thread thread_;
};
