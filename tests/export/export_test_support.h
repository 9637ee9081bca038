// Helpers of the export tests: decoding written images, listing folders, answering modal windows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One pixel with straight (not premultiplied) alpha.
struct Rgba {
    int r, g, b, a;
};

// An image file decoded by plutovg (PNG or JPEG).
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> premultiplied;

    Rgba At(int x, int y) const;
};

// False when the file is missing or is no image plutovg reads.
bool DecodeImageFile(const std::wstring& path, DecodedImage* image);

// Every entry of a folder (not recursive), one line each: a file's name, size and a hash of its
// bytes, or a folder's name and "folder". Equal listings mean the folder did not change.
std::string FolderContents(const std::wstring& folder);
size_t CountEntries(const std::wstring& folder);

// What a helper thread found of one modal window of the calling thread.
struct ModalSeen {
    bool fileDialog = false;
    std::wstring title;
    // The message of a message box, or the file name a Save dialog proposed.
    std::wstring text;
    // The folder a Save dialog showed.
    std::wstring folder;
    HWND owner = nullptr;
};

// How the Save dialog is answered: an empty fileName cancels it.
struct SaveDialogAnswer {
    std::wstring fileName;
    // The filter entry to pick first (1-based), 0 to leave it.
    int filterIndex = 0;
    // Run on the helper thread while the dialog is open, before it is answered.
    std::function<void()> whileOpen;
};

struct ModalRun {
    std::vector<ModalSeen> seen;
    bool timedOut = false;
};

// Runs call on this thread while a helper thread answers the modal windows it opens: the first
// Save dialog as answer says, every other one with Cancel, message boxes with OK after their text
// is read. Whatever is still open after timeoutMs is cancelled, so that call returns.
ModalRun RunAnsweringModals(const std::function<void()>& call, const SaveDialogAnswer& answer,
                            DWORD timeoutMs = 30000);
