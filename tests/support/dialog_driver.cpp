// Driving modal dialogs from a helper thread, as a user would, while the thread under test runs
// their message loop: finding them, reading controls, clicking and pressing keys.
#include "support/dialog_driver.h"

#include <vector>

namespace {

constexpr DWORD kPollMs = 20;

// A plain function: the system calls it with its own calling convention, which a lambda lacks in
// 32-bit code.
BOOL CALLBACK CollectVisibleDialog(HWND window, LPARAM list)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (std::wstring(className) == L"#32770" && IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::vector<HWND> VisibleDialogs(DWORD threadId)
{
    std::vector<HWND> found;
    EnumThreadWindows(threadId, CollectVisibleDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

HWND WaitForDialog(DWORD threadId, const std::wstring& caption, HWND owner, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        for (HWND dialog : VisibleDialogs(threadId))
            if (WindowText(dialog) == caption && (!owner || GetWindow(dialog, GW_OWNER) == owner))
                return dialog;
        if (GetTickCount() - start >= timeoutMs)
            return nullptr;
        Sleep(kPollMs);
    }
}

bool WaitUntilGone(HWND window, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (IsWindow(window)) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(kPollMs);
    }
    return true;
}

std::wstring DescribeDialogs(DWORD threadId)
{
    std::wstring list;
    for (HWND dialog : VisibleDialogs(threadId))
        list += L"\"" + WindowText(dialog) + L"\" ";
    return list.empty() ? L"none" : list;
}

void ClickButton(HWND dialog, int id)
{
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

HWND FocusOf(DWORD threadId)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : nullptr;
}

void PressKey(DWORD threadId, HWND fallback, UINT key)
{
    HWND target = FocusOf(threadId);
    if (!target)
        target = fallback;
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, key, 1 | (scan << 16));
    PostMessageW(target, WM_KEYUP, key, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

std::wstring WindowText(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

void CloseDialogsUntil(DWORD threadId, const std::atomic<bool>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!done.load() && GetTickCount() - start < timeoutMs) {
        // Message boxes and dialogs alike take IDCANCEL as Esc.
        for (HWND dialog : VisibleDialogs(threadId))
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        Sleep(100);
    }
}
