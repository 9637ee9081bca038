// Helpers of the export tests: decoding written images, listing folders, answering modal windows.
#include "export/export_test_support.h"

#include "support/test_support.h"

#include <commdlg.h>
#include <dlgs.h>
#include <plutovg.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <thread>

// Converts the stored premultiplied pixel back to straight alpha by scaling each colour byte by
// 255 / alpha, with integer division truncating: a byte of 64 under alpha 128 gives 64 * 255 / 128
// = 127. A fully transparent pixel comes back as all zeros. The premultiplied array is row-major
// with width pixels per row, so x and y must lie inside the image.
Rgba DecodedImage::At(int x, int y) const
{
    const uint32_t pixel = premultiplied[static_cast<size_t>(y) * width + x];
    const int a = static_cast<int>(pixel >> 24);
    if (a == 0)
        return {0, 0, 0, 0};
    const auto straight = [a](uint32_t channel) { return static_cast<int>((channel & 0xFF) * 255 / a); };
    return {straight(pixel >> 16), straight(pixel >> 8), straight(pixel), a};
}

// Any failure returns before image is written, so image keeps its earlier contents.
bool DecodeImageFile(const std::wstring& path, DecodedImage* image)
{
    const std::string bytes = ReadBytes(path);
    if (bytes.empty())
        return false;
    plutovg_surface_t* surface = plutovg_surface_load_from_image_data(bytes.data(), static_cast<int>(bytes.size()));
    if (!surface)
        return false;
    image->width = plutovg_surface_get_width(surface);
    image->height = plutovg_surface_get_height(surface);
    image->premultiplied.resize(static_cast<size_t>(image->width) * image->height);
    const unsigned char* data = plutovg_surface_get_data(surface);
    const int stride = plutovg_surface_get_stride(surface);
    // Each row is copied on its own because the surface's stride may be wider than width * 4
    // bytes.
    const size_t rowBytes = static_cast<size_t>(image->width) * 4;
    for (int y = 0; y < image->height; ++y) {
        const unsigned char* row = data + static_cast<size_t>(y) * stride;
        std::memcpy(&image->premultiplied[static_cast<size_t>(y) * image->width], row, rowBytes);
    }
    // The pixels have already been copied out, so image owns them once the surface is destroyed.
    plutovg_surface_destroy(surface);
    return true;
}

namespace {

// Builds a name-ordered map, so two listings of the same entries always compare in the same order.
// A folder that cannot be searched gives an empty map. Subfolders are marked but not entered. Each
// file gets its size and a 64-bit hash made by XOR-then-multiply over every byte.
std::map<std::wstring, std::string> ListFolder(const std::wstring& folder)
{
    std::map<std::wstring, std::string> entries;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return entries;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            entries[name] = "folder";
            continue;
        }
        const std::string bytes = ReadBytes(folder + L"\\" + name);
        uint64_t hash = 14695981039346656037ull;
        for (unsigned char byte : bytes)
            hash = (hash ^ byte) * 1099511628211ull;
        char line[64];
        snprintf(line, sizeof(line), "%zu bytes, hash %016llx", bytes.size(), static_cast<unsigned long long>(hash));
        entries[name] = line;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return entries;
}

// Keeps visible windows of the standard dialog class and returns TRUE so enumeration goes on.
BOOL CALLBACK CollectDialog(HWND window, LPARAM context)
{
    wchar_t className[16] = {};
    if (IsWindowVisible(window) && GetClassNameW(window, className, 16) && wcscmp(className, L"#32770") == 0)
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
    return TRUE;
}

std::vector<HWND> VisibleDialogs(DWORD threadId)
{
    std::vector<HWND> dialogs;
    EnumThreadWindows(threadId, CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
    return dialogs;
}

// A null control or empty text gives an empty string; longer text is cut to 1023 characters.
std::wstring ControlText(HWND control)
{
    wchar_t text[1024] = {};
    if (control)
        SendMessageW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
}

// Returns FALSE on the first child whose class is "Edit" in any case, which stops enumeration with
// that handle stored.
BOOL CALLBACK FindEdit(HWND window, LPARAM found)
{
    wchar_t className[16] = {};
    if (GetClassNameW(window, className, 16) && _wcsicmp(className, L"Edit") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The Save dialog's file name box: a plain edit, or the edit somewhere inside the name combo box.
HWND FileNameEdit(HWND dialog)
{
    if (HWND edit = GetDlgItem(dialog, edt1))
        return edit;
    HWND edit = nullptr;
    if (HWND combo = GetDlgItem(dialog, cmb13))
        EnumChildWindows(combo, FindEdit, reinterpret_cast<LPARAM>(&edit));
    return edit;
}

// Posted rather than sent, so the helper thread does not wait for the dialog's thread to act on
// the click.
void Press(HWND dialog, int button)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

void AnswerSaveDialog(HWND dialog, const SaveDialogAnswer& answer)
{
    if (answer.whileOpen)
        answer.whileOpen();
    // The index is 1-based; CB_SETCURSEL takes it 0-based and sends no notification, so the dialog
    // is told by hand.
    if (answer.filterIndex > 0) {
        HWND filter = GetDlgItem(dialog, cmb1);
        SendMessageW(filter, CB_SETCURSEL, static_cast<WPARAM>(answer.filterIndex - 1), 0);
        // A choice made with the mouse notifies both.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), reinterpret_cast<LPARAM>(filter));
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(filter));
    }
    // The name is set after any filter change and just before OK, so the name is what the dialog
    // accepts.
    SendMessageW(FileNameEdit(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(answer.fileName.c_str()));
    Press(dialog, IDOK);
}

} // namespace

std::string FolderContents(const std::wstring& folder)
{
    std::string listing;
    for (const auto& entry : ListFolder(folder))
        listing += Narrow(entry.first) + ": " + entry.second + "\n";
    return listing;
}

size_t CountEntries(const std::wstring& folder)
{
    return ListFolder(folder).size();
}

// The helper thread polls every 20 ms for this thread's visible dialogs while call runs here. run
// is written only by the helper and returned only after join. The handled set records each dialog
// once. A disabled dialog is skipped until it is enabled again.
ModalRun RunAnsweringModals(const std::function<void()>& call, const SaveDialogAnswer& answer, DWORD timeoutMs)
{
    ModalRun run;
    const DWORD threadId = GetCurrentThreadId();
    std::atomic<bool> done{false};
    std::thread helper([&] {
        std::set<HWND> handled;
        bool answered = false;
        const ULONGLONG deadline = GetTickCount64() + timeoutMs;
        while (!done) {
            const bool late = GetTickCount64() > deadline;
            for (HWND dialog : VisibleDialogs(threadId)) {
                // Once past the deadline, every visible dialog is cancelled on each pass, handled
                // or not, until call returns.
                if (late) {
                    run.timedOut = true;
                    Press(dialog, IDCANCEL);
                    continue;
                }
                if (handled.count(dialog) || !IsWindowEnabled(dialog))
                    continue;
                handled.insert(dialog);
                ModalSeen seen;
                wchar_t title[256] = {};
                GetWindowTextW(dialog, title, 256);
                seen.title = title;
                seen.owner = GetWindow(dialog, GW_OWNER);
                // Having a cmb1 control is what marks a dialog as a file dialog.
                seen.fileDialog = GetDlgItem(dialog, cmb1) != nullptr;
                if (seen.fileDialog) {
                    seen.text = ControlText(FileNameEdit(dialog));
                    wchar_t folder[MAX_PATH] = {};
                    SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
                    seen.folder = folder;
                    // Only the first file dialog gets the answer. Later ones, or every one when
                    // fileName is empty, are cancelled.
                    if (!answered && !answer.fileName.empty())
                        AnswerSaveDialog(dialog, answer);
                    else
                        Press(dialog, IDCANCEL);
                    answered = true;
                } else {
                    seen.text = ControlText(GetDlgItem(dialog, 0xFFFF));
                    Press(dialog, IDOK);
                }
                run.seen.push_back(seen);
            }
            Sleep(20);
        }
    });
    // call runs on this thread, and only after it returns is the helper told to stop and joined.
    call();
    done = true;
    helper.join();
    return run;
}
