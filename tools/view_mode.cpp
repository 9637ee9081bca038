// The stand-in host's viewer mode: a top-level window standing in for Lister.
//
// The window hosts the plugin's viewer window over its whole client area, prints every fit
// notification as "fit <low word>", runs the script steps, and with --shot saves its client
// area as PNG and closes. The plugin renders on threads of its own: after loading the file and
// after every step the host handles messages until the window has the picture it asked for (the
// window property lumetra.rendering is gone), as a person would see it before going on, and so
// before the screenshot. With --ui-trace it times every call into the plugin on its window thread
// (each message it dispatches or sends, each export) and prints the longest at the end, as
// "ui-trace <ms> <what>"; the steps that open a menu or a dialog are left out, since their calls
// last as long as the dialog. Steps, separated by ';':
//   size W H                  resize the client area
//   resize WxH                resize the client area to W x H in 20 steps 16 ms apart, as dragging
//                             the window's edge does
//   next <file>               ListLoadNextW
//   cmd <c> <p>               ListSendCommand
//   wait <ms>                 let messages and timers run
//   seek <seconds>            pauses an animated drawing at that moment of its document time and
//                             waits for that frame, so that the screenshot, a save or a copy after
//                             it shows the frame at that time
//   wheel <delta> <x> <y> [shift] [ctrl]
//                             mouse wheel at a client point, with those keys held
//   hwheel <delta> <x> <y>    horizontal wheel (a touchpad's sideways swipe) at a client point
//   burst <n> <delta> <x> <y> n wheel messages posted at once, then handled; prints
//                             burst <renders> <ms>: the renders the window asked for them and the
//                             time until it showed the picture
//   key <vk> [shift] [ctrl]   key press (virtual-key code, decimal or 0x hex), with those keys held
//   repeat <n> <vk> [shift] [ctrl]
//                             n presses of the key posted at once as a held key repeats them, then
//                             handled; prints repeat <renders> <ms>
//   move <x> <y>              the pointer moves to a client point
//   drag <x1> <y1> <x2> <y2>  left-button drag
//   click <x> <y>             left click
//   dblclick <x> <y>          left double-click
//   rclick <x> <y> <item>     right click, then a menu item by its number (1 Save Image As,
//                             2 Settings, 3 Copy Image, 4 Actual Size, 5 Fit to Window, 6 Pause or
//                             Play Animation; 0 dismisses the menu) or by its access letter (I, S,
//                             C, A, F, P)
//   copy                      ListSendCommand with the copy command; prints copy <result>
//   clip <path>               writes the clipboard's PNG to the file; prints clip <bytes>
//   save <path>               the ToolbarButton::Save button, then the ToolbarButton::Save dialog filled in and confirmed
//   settings <theme> <0|1>    the ToolbarButton::Settings button, then both controls set and OK
//   print [printer]           Lister's Print command (ListPrintW) with 10 mm margins, the printer
//                             named or the default, the print dialog confirmed; prints
//                             print <result>, and message <text> for a message box it dismissed
#include "tools/view_mode.h"

#include "tools/plugin.h"
#include "tools/png_out.h"

// The plugin's own constants and toolbar geometry, so that the host clicks where the plugin draws.
#include "base/lister_api.h"
#include "resources/resource.h"
#include "viewer/toolbar_math.h"
#include "viewer/viewer_state.h"
#include "viewer/window_dpi.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr wchar_t kHostClass[] = L"lumetra-host-lister";
// Controls of the plugin's settings dialog and of the system ToolbarButton::Save dialog's name box.
constexpr int kThemeCombo = 1001;
constexpr int kCheckerboardBox = 1002;
constexpr int kSaveNameCombo = 0x47C;
constexpr int kSaveNameEdit = 0x480;
// The print dialog's printer list, and the text of a message box.
constexpr int kPrinterCombo = 0x473;
constexpr int kMessageText = 0xFFFF;
// Lister's print margins, in tenths of a millimetre.
constexpr RECT kPrintMargins = {100, 100, 100, 100};

struct ViewHost {
    Plugin plugin;
    HWND frame = nullptr;
    HWND viewer = nullptr;
    // The file shown, as the last load or reload named it.
    std::wstring file;
    // --ui-trace: the longest call into the plugin on the window thread, and what it was.
    bool trace = false;
    // Above 0 while a step drives a menu or dialog: its calls last as long as the dialog.
    int untraced = 0;
    double longestMs = 0;
    std::string longest;
};

ViewHost* host = nullptr;

// Runs call, timing it as a call into the plugin on the window thread when tracing.
template <typename Call>
auto Traced(const std::string& what, Call call)
{
    const auto start = std::chrono::steady_clock::now();
    struct Record {
        std::string what;
        std::chrono::steady_clock::time_point start;
        ~Record()
        {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (host && host->trace && host->untraced == 0 && ms > host->longestMs) {
                host->longestMs = ms;
                host->longest = what;
            }
        }
    } record{what, start};
    return call();
}

std::string MessageName(UINT message)
{
    static const struct {
        UINT message;
        const char* name;
    } names[] = {{WM_PAINT, "WM_PAINT"},         {WM_SIZE, "WM_SIZE"},
                 {WM_TIMER, "WM_TIMER"},         {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
                 {WM_MOUSEHWHEEL, "WM_MOUSEHWHEEL"}, {WM_KEYDOWN, "WM_KEYDOWN"},
                 {WM_KEYUP, "WM_KEYUP"},         {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
                 {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
                 {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
                 {WM_APP + 1, "WM_APP+1 (a picture rendered)"}};
    for (const auto& entry : names)
        if (entry.message == message)
            return entry.name;
    char text[32];
    std::snprintf(text, sizeof text, "message 0x%04X", message);
    return text;
}

LRESULT SendTraced(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Traced(MessageName(message), [&] { return SendMessageW(window, message, wParam, lParam); });
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == itm_fit) {
            std::printf("fit %u\n", static_cast<unsigned>(LOWORD(wParam)));
            std::fflush(stdout);
            return 0;
        }
        break;
    case WM_SIZE:
        // Lister keeps the plugin's window over its whole client area.
        if (host && host->viewer)
            MoveWindow(host->viewer, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (host && host->viewer)
            SetFocus(host->viewer);
        return 0;
    case WM_CLOSE:
        if (host && host->viewer) {
            Traced("ListCloseWindow", [] { CallExport("ListCloseWindow", host->plugin.closeWindow, host->viewer); });
            host->viewer = nullptr;
        }
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Handles whatever is queued, then returns.
void PumpPending()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        Traced(MessageName(msg.message), [&] { return DispatchMessageW(&msg); });
    }
}

// Handles messages until the viewer has the picture it asked for, at most limit milliseconds.
void WaitForPicture(DWORD limit = 120000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpPending();
        if (!host->viewer || !GetPropW(host->viewer, kRenderingProperty) || GetTickCount() - start >= limit)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void PumpFor(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpPending();
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
    }
}

void ResizeClient(HWND frame, int width, int height)
{
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
    // Lister's window passes the new size on to the plugin's window within this call.
    Traced("resize", [&] {
        return SetWindowPos(frame, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                            SWP_NOMOVE | SWP_NOZORDER);
    });
}

// From the client area's size now to width x height in steps, as a drag of the window's edge
// delivers them.
void ResizeInSteps(HWND frame, int width, int height)
{
    constexpr int kSteps = 20;
    constexpr DWORD kStepMs = 16;
    RECT client = {};
    GetClientRect(frame, &client);
    for (int i = 1; i <= kSteps; ++i) {
        ResizeClient(frame, client.right + (width - client.right) * i / kSteps,
                     client.bottom + (height - client.bottom) * i / kSteps);
        PumpFor(kStepMs);
    }
}

bool SaveClientArea(HWND frame, const wchar_t* path)
{
    RECT client;
    GetClientRect(frame, &client);
    HDC source = GetDC(frame);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP shot = CreateCompatibleBitmap(source, client.right, client.bottom);
    bool ok = false;
    if (memory && shot) {
        HGDIOBJ previous = SelectObject(memory, shot);
        BitBlt(memory, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        ok = WriteBitmapPng(shot, path);
    }
    if (shot)
        DeleteObject(shot);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(frame, source);
    return ok;
}

std::wstring Trim(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return L"";
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

LRESULT SendMouse(UINT message, WPARAM buttons, int x, int y)
{
    return SendTraced(host->viewer, message, buttons, MAKELPARAM(x, y));
}

// Shift and Ctrl named after a step's other words, as the wheel's flags (MK_SHIFT, MK_CONTROL);
// false for any other word.
bool ReadModifiers(std::wistringstream& words, WPARAM* flags)
{
    *flags = 0;
    std::wstring word;
    while (words >> word) {
        if (word == L"shift")
            *flags |= MK_SHIFT;
        else if (word == L"ctrl")
            *flags |= MK_CONTROL;
        else
            return false;
    }
    return true;
}

// Holds Shift and Ctrl down as the flags say in this thread's keyboard state, for as long as it
// lives, as the keyboard would while the window reads them.
class HeldKeys {
public:
    explicit HeldKeys(WPARAM flags)
    {
        GetKeyboardState(saved_);
        BYTE keys[256];
        std::copy(saved_, saved_ + 256, keys);
        keys[VK_SHIFT] = (flags & MK_SHIFT) ? 0x80 : 0;
        keys[VK_CONTROL] = (flags & MK_CONTROL) ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    ~HeldKeys() { SetKeyboardState(saved_); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    BYTE saved_[256];
};

unsigned RendersSoFar()
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(GetPropW(host->viewer, kRenderCountProperty)));
}

// The menu key of an rclick item: a number, or an item's access letter as it is.
bool MenuKey(const std::wstring& item, WPARAM* key)
{
    // The access keys of the items by number; Esc dismisses.
    static const WPARAM byNumber[] = {VK_ESCAPE, 'I', 'S', 'C', 'A', 'F', 'P'};
    if (item.size() == 1 && item[0] >= L'0' && item[0] <= L'6') {
        *key = byNumber[item[0] - L'0'];
        return true;
    }
    if (item.size() == 1 && std::iswalpha(item[0])) {
        *key = std::towupper(item[0]);
        return true;
    }
    return false;
}

struct WindowSearch {
    const wchar_t* className;
    const wchar_t* title;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64] = {}, title[128] = {};
    GetClassNameW(window, name, 64);
    GetWindowTextW(window, title, 128);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && std::wstring(name) == search->className &&
        (!search->title || std::wstring(title) == search->title)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Runs `act` on another thread once a window of this process with that class (and title) is up,
// while this thread runs `start`, which enters the modal loop. False if it never came within 10 s.
// The modal loop runs inside a call into the plugin that lasts as long as it: not traced.
bool DriveModal(const wchar_t* className, const wchar_t* title, const std::function<void(HWND)>& act,
                const std::function<void()>& start)
{
    std::atomic<bool> found{false};
    ++host->untraced;
    std::thread driver([&] {
        for (int i = 0; i < 500; ++i) {
            WindowSearch search = {className, title, nullptr};
            EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                Sleep(100);  // let it finish setting up, as a person would
                found = true;
                act(search.found);
                return;
            }
            Sleep(20);
        }
    });
    start();
    driver.join();
    --host->untraced;
    return found;
}

// A click in the middle of the button, where the plugin's own geometry puts it.
void ClickToolbarButton(ToolbarButton button)
{
    RECT client;
    GetClientRect(host->viewer, &client);
    const ButtonRect rect = ToolbarButtonRect(client.right, button, WindowDpi(host->viewer));
    const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    SendMouse(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    SendMouse(WM_LBUTTONUP, 0, x, y);
}

bool RunInputStep(const std::wstring& verb, std::wistringstream& words, const std::wstring& step)
{
    int x = 0, y = 0;
    if (verb == L"wheel" || verb == L"hwheel") {
        int delta = 0;
        WPARAM flags = 0;
        if (!(words >> delta >> x >> y) || !ReadModifiers(words, &flags) || (verb == L"hwheel" && flags))
            return false;
        POINT at = {x, y};
        ClientToScreen(host->viewer, &at);
        const HeldKeys held(flags);
        SendTraced(host->viewer, verb == L"wheel" ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL, MAKEWPARAM(flags, delta),
                     MAKELPARAM(at.x, at.y));
    } else if (verb == L"burst") {
        int count = 0, delta = 0;
        if (!(words >> count >> delta >> x >> y) || count < 1)
            return false;
        POINT at = {x, y};
        ClientToScreen(host->viewer, &at);
        const unsigned before = RendersSoFar();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            PostMessageW(host->viewer, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(at.x, at.y));
        PumpPending();
        WaitForPicture();
        UpdateWindow(host->frame);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("burst %u %.1f\n", RendersSoFar() - before, ms);
    } else if (verb == L"key" || verb == L"repeat") {
        int count = 1;
        std::wstring code;
        WPARAM flags = 0;
        if ((verb == L"repeat" && !(words >> count)) || count < 1 || !(words >> code) ||
            !ReadModifiers(words, &flags))
            return false;
        const unsigned long key = std::wcstoul(code.c_str(), nullptr, 0);
        const HeldKeys held(flags);
        if (verb == L"key") {
            SendTraced(host->viewer, WM_KEYDOWN, key, 1);
            SendTraced(host->viewer, WM_KEYUP, key, 0xC0000001);
            return true;
        }
        const unsigned before = RendersSoFar();
        const auto start = std::chrono::steady_clock::now();
        // The first press, then the repeats a held key makes (bit 30: the key was down already).
        for (int i = 0; i < count; ++i)
            PostMessageW(host->viewer, WM_KEYDOWN, key, i == 0 ? 1 : 0x40000001);
        PostMessageW(host->viewer, WM_KEYUP, key, 0xC0000001);
        PumpPending();
        WaitForPicture();
        UpdateWindow(host->frame);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("repeat %u %.1f\n", RendersSoFar() - before, ms);
    } else if (verb == L"move") {
        if (!(words >> x >> y))
            return false;
        SendMouse(WM_MOUSEMOVE, 0, x, y);
    } else if (verb == L"drag") {
        int x2 = 0, y2 = 0;
        if (!(words >> x >> y >> x2 >> y2))
            return false;
        SendMouse(WM_MOUSEMOVE, 0, x, y);
        SendMouse(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        for (int i = 1; i <= 8; ++i)
            SendMouse(WM_MOUSEMOVE, MK_LBUTTON, x + (x2 - x) * i / 8, y + (y2 - y) * i / 8);
        SendMouse(WM_LBUTTONUP, 0, x2, y2);
    } else if (verb == L"click" || verb == L"dblclick") {
        if (!(words >> x >> y))
            return false;
        SendMouse(WM_MOUSEMOVE, 0, x, y);
        SendMouse(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
        SendMouse(WM_LBUTTONUP, 0, x, y);
        if (verb == L"dblclick") {
            SendMouse(WM_LBUTTONDBLCLK, MK_LBUTTON, x, y);
            SendMouse(WM_LBUTTONUP, 0, x, y);
        }
    } else if (verb == L"rclick") {
        std::wstring item;
        WPARAM key = 0;
        if (!(words >> x >> y >> item) || !MenuKey(item, &key))
            return false;
        return DriveModal(
            L"#32768", nullptr, [key](HWND menu) { PostMessageW(menu, WM_KEYDOWN, key, 0); },
            [x, y] {
                SendMouse(WM_MOUSEMOVE, 0, x, y);
                SendMouse(WM_RBUTTONDOWN, MK_RBUTTON, x, y);
                SendMouse(WM_RBUTTONUP, 0, x, y);
            });
    } else if (verb == L"save") {
        const std::wstring target = Trim(step.substr(4));
        if (target.empty())
            return false;
        return DriveModal(
            L"#32770", L"Save Image As",
            [&target](HWND dialog) {
                if (!SetDlgItemTextW(dialog, kSaveNameCombo, target.c_str()))
                    SetDlgItemTextW(dialog, kSaveNameEdit, target.c_str());
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            },
            [] { ClickToolbarButton(ToolbarButton::Save); });
    } else if (verb == L"settings") {
        int theme = 0, checkerboard = 0;
        if (!(words >> theme >> checkerboard))
            return false;
        return DriveModal(
            L"#32770", L"Vistrel Settings",
            [theme, checkerboard](HWND dialog) {
                SendDlgItemMessageW(dialog, IDC_COLOR_THEME, CB_SETCURSEL, theme, 0);
                CheckDlgButton(dialog, IDC_CHECKERBOARD, checkerboard ? BST_CHECKED : BST_UNCHECKED);
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            },
            [] { ClickToolbarButton(ToolbarButton::Settings); });
    } else {
        return false;
    }
    return true;
}


// ListPrintW for the viewed file, while another thread confirms the print dialog and dismisses,
// after printing its text, any message box titled "Print" that follows, until the call returns.
bool RunPrintStep(const std::wstring& printer)
{
    if (!host->plugin.printW)
        return false;
    std::atomic<bool> done{false}, finished{false};
    std::thread driver([&done, &finished] {
        bool confirmed = false;
        for (int i = 0; i < 6000 && !done; ++i, Sleep(20)) {
            WindowSearch search = {L"#32770", L"Print", nullptr};
            EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
            if (!search.found || !IsWindowEnabled(search.found))
                continue;
            Sleep(100);  // let it finish setting up, as a person would
            if (HWND text = GetDlgItem(search.found, kMessageText)) {
                wchar_t message[256] = {};
                GetWindowTextW(text, message, 256);
                std::printf("message %ls\n", message);
                PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            } else if (!confirmed && GetDlgItem(search.found, kPrinterCombo)) {
                confirmed = true;
                PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            }
            // Until it is gone.
            while (!done && IsWindow(search.found) && IsWindowVisible(search.found))
                Sleep(20);
        }
        finished = true;
    });
    std::wstring file = host->file;
    std::wstring name = printer;
    RECT margins = kPrintMargins;
    const int result = CallExport("ListPrintW", host->plugin.printW, host->viewer, &file[0],
                                  name.empty() ? nullptr : &name[0], 0, &margins);
    done = true;
    // The driver reads window titles, which this thread's windows answer: they keep answering.
    while (!finished)
        PumpFor(10);
    driver.join();
    std::printf("print %d\n", result);
    return true;
}

// Writes what the clipboard holds in the registered "PNG" format to the file, as it is.
bool WriteClipboardPng(const wchar_t* path)
{
    const UINT format = RegisterClipboardFormatW(L"PNG");
    if (!OpenClipboard(host->frame))
        return false;
    bool written = false;
    HANDLE data = GetClipboardData(format);
    const void* bytes = data ? GlobalLock(data) : nullptr;
    if (bytes) {
        const size_t size = GlobalSize(data);
        FILE* file = _wfopen(path, L"wb");
        if (file) {
            written = std::fwrite(bytes, 1, size, file) == size;
            written = std::fclose(file) == 0 && written;
        }
        GlobalUnlock(data);
        if (written)
            std::printf("clip %u\n", static_cast<unsigned>(size));
    }
    CloseClipboard();
    return written;
}

bool ParseSize(const wchar_t* text, int* width, int* height)
{
    return std::swscanf(text, L"%dx%d", width, height) == 2 && *width > 0 && *height > 0;
}

// Runs one step; false (with a message) when it cannot be understood.
bool RunStep(const std::wstring& step, int showFlags)
{
    std::wistringstream words(step);
    std::wstring verb;
    words >> verb;
    if (verb == L"size") {
        int width = 0, height = 0;
        if (!(words >> width >> height))
            return false;
        ResizeClient(host->frame, width, height);
    } else if (verb == L"resize") {
        std::wstring size;
        int width = 0, height = 0;
        if (!(words >> size) || !ParseSize(size.c_str(), &width, &height))
            return false;
        ResizeInSteps(host->frame, width, height);
    } else if (verb == L"next") {
        std::wstring file = Trim(step.substr(4));
        const int result = Traced("ListLoadNextW", [&] {
            return CallExport("ListLoadNextW", host->plugin.loadNextW, host->frame, host->viewer, &file[0], showFlags);
        });
        host->file = Trim(step.substr(4));
        std::printf("next %d\n", result);
    } else if (verb == L"cmd") {
        int command = 0, parameter = 0;
        if (!(words >> command >> parameter))
            return false;
        Traced("ListSendCommand", [&] {
            return CallExport("ListSendCommand", host->plugin.sendCommand, host->viewer, command, parameter);
        });
    } else if (verb == L"copy") {
        const int result = Traced("ListSendCommand (copy)",
                                  [] { return CallExport("ListSendCommand", host->plugin.sendCommand, host->viewer, 1, 0); });
        std::printf("copy %d\n", result);
    } else if (verb == L"clip") {
        const std::wstring target = Trim(step.substr(4));
        return !target.empty() && WriteClipboardPng(target.c_str());
    } else if (verb == L"print") {
        return RunPrintStep(Trim(step.substr(5)));
    } else if (verb == L"seek") {
        double seconds = -1;
        if (!(words >> seconds) || !(seconds >= 0) || seconds > 4.0e6)
            return false;
        SendTraced(host->viewer, kSeekAnimationMessage, static_cast<WPARAM>(std::llround(seconds * 1000.0)), 0);
    } else if (verb == L"wait") {
        int milliseconds = 0;
        if (!(words >> milliseconds) || milliseconds < 0)
            return false;
        PumpFor(static_cast<DWORD>(milliseconds));
    } else if (!RunInputStep(verb, words, step)) {
        return false;
    }
    WaitForPicture();
    return true;
}

int ViewUsage()
{
    std::fprintf(stderr, "usage: lumetra-host view <plugin> <file.svg> [--size WxH] [--dark] "
                         "[--script \"<steps>\"] [--shot out.png] [--ini <file>] [--ui-trace]\n");
    return 2;
}

} // namespace

int RunView(int argc, wchar_t** argv)
{
    if (argc < 4)
        return ViewUsage();
    int width = 1024, height = 768;
    bool dark = false;
    const wchar_t* script = nullptr;
    const wchar_t* shot = nullptr;
    const wchar_t* ini = nullptr;
    bool trace = false;
    for (int i = 4; i < argc; ++i) {
        const std::wstring option = argv[i];
        if (option == L"--dark")
            dark = true;
        else if (option == L"--size" && i + 1 < argc && ParseSize(argv[i + 1], &width, &height))
            ++i;
        else if (option == L"--script" && i + 1 < argc)
            script = argv[++i];
        else if (option == L"--shot" && i + 1 < argc)
            shot = argv[++i];
        else if (option == L"--ini" && i + 1 < argc)
            ini = argv[++i];
        else if (option == L"--ui-trace")
            trace = true;
        else
            return ViewUsage();
    }

    static ViewHost view;
    host = &view;
    view.trace = trace;
    if (!LoadPlugin(argv[2], &view.plugin, ini) || !view.plugin.loadW || !view.plugin.loadNextW ||
        !view.plugin.sendCommand || !view.plugin.closeWindow) {
        std::fprintf(stderr, "cannot load the plugin or its viewer exports\n");
        UnloadPlugin(&view.plugin);
        return 2;
    }

    WNDCLASSW frameClass = {};
    frameClass.lpfnWndProc = FrameProc;
    frameClass.hInstance = GetModuleHandleW(nullptr);
    frameClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frameClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    frameClass.lpszClassName = kHostClass;
    RegisterClassW(&frameClass);
    RECT rect = {0, 0, width, height};
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
    view.frame = CreateWindowExW(0, kHostClass, L"lumetra-host", WS_OVERLAPPEDWINDOW, 0, 0, rect.right - rect.left,
                                 rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!view.frame) {
        UnloadPlugin(&view.plugin);
        return 2;
    }
    ShowWindow(view.frame, SW_SHOW);
    UpdateWindow(view.frame);

    const int showFlags = dark ? lcp_darkmode : 0;
    view.file = argv[3];
    std::wstring file = view.file;
    view.viewer =
        Traced("ListLoadW", [&] { return CallExport("ListLoadW", view.plugin.loadW, view.frame, &file[0], showFlags); });
    std::printf("load %s\n", view.viewer ? "window" : "none");
    std::fflush(stdout);
    int status = view.viewer ? 0 : 1;
    WaitForPicture();

    if (view.viewer && script) {
        std::wstringstream steps(script);
        std::wstring step;
        while (std::getline(steps, step, L';')) {
            step = Trim(step);
            if (step.empty())
                continue;
            if (!RunStep(step, showFlags)) {
                std::fprintf(stderr, "cannot run step: %ls\n", step.c_str());
                status = 2;
                break;
            }
            std::fflush(stdout);
        }
    }

    if (shot || script) {
        WaitForPicture();
        UpdateWindow(view.frame);
        PumpFor(50);
        if (shot && !SaveClientArea(view.frame, shot)) {
            std::fprintf(stderr, "cannot write the screenshot\n");
            status = 2;
        }
        SendMessageW(view.frame, WM_CLOSE, 0, 0);
        PumpPending();
    } else {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (view.trace)
        std::printf("ui-trace %.1f %s\n", view.longestMs, view.longest.c_str());
    std::fflush(stdout);
    UnloadPlugin(&view.plugin);
    return status;
}
