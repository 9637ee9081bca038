// Drives a modal loop (a dialog or a popup menu) of the test's thread from another thread.
#include "support/modal_driver.h"

namespace {

// The filter passed to Match through EnumWindows' parameter, and its answer: found stays null
// until a window passes every test.
struct Search {
    const wchar_t* className;
    const wchar_t* title;
    HWND found;
};

// Rejects windows of other processes and hidden ones, then compares the class and, only when a
// title was given, the title; returning FALSE stops EnumWindows at the first match.
BOOL CALLBACK Match(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window))
        return TRUE;
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wstring(name) != search->className)
        return TRUE;
    if (search->title) {
        wchar_t title[128] = {};
        GetWindowTextW(window, title, 128);
        if (std::wstring(title) != search->title)
            return TRUE;
    }
    search->found = window;
    return FALSE;
}

} // namespace

HWND FindProcessWindow(const wchar_t* className, const wchar_t* title)
{
    Search search = {className, title, nullptr};
    EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

ModalDriver::ModalDriver(std::function<HWND()> find, std::function<void(HWND)> act, DWORD timeoutMs)
    : thread_([this, find, act, timeoutMs] {
          const DWORD start = GetTickCount();
          while (GetTickCount() - start < timeoutMs) {
              if (HWND window = find()) {
                  found_ = true;
                  act(window);
                  return;
              }
              Sleep(20);
          }
      })
{
}

ModalDriver::~ModalDriver()
{
    thread_.join();
}
