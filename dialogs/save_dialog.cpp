// Save Image As: the Save dialog for a drawing, and the name rules it follows.
#include "dialogs/save_dialog.h"

#include <commdlg.h>

#include <cwchar>

namespace {

// Title of the Save dialog and of every error box it shows.
constexpr wchar_t kTitle[] = L"Save Image As";
// Pairs of description and pattern; the literal's own terminator ends the list.
constexpr wchar_t kFilter[] = L"PNG image (*.png)\0*.png\0JPEG image (*.jpg, *.jpeg)\0*.jpg;*.jpeg\0";

void ShowSaveError(HWND owner, const wchar_t* text)
{
    MessageBoxW(owner, text, kTitle, MB_OK | MB_ICONERROR);
}

} // namespace

SaveProposal ProposeSaveName(const wchar_t* sourcePath)
{
    SaveProposal proposal;
    const wchar_t* end = sourcePath + wcslen(sourcePath);
    const wchar_t* filePart = sourcePath;
    for (const wchar_t* c = sourcePath; c < end; ++c)
        if (*c == L'\\')
            filePart = c + 1;
    // A folder too long for the dialog's buffers is not offered: a cut one could name another.
    const size_t folderLength = static_cast<size_t>(filePart - sourcePath);
    if (folderLength < kPathLength)
        wmemcpy(proposal.folder, sourcePath, folderLength);
    // The file part is cut to kPathLength - 1 characters so the name buffer keeps its zero
    // terminator.
    if (end - filePart >= static_cast<ptrdiff_t>(kPathLength))
        end = filePart + kPathLength - 1;

    const wchar_t* nameEnd = end;
    // Searches back for the last dot but stops before the file part's first character, so a.b.c
    // becomes a.b and .hidden stays whole.
    for (const wchar_t* c = end; c > filePart + 1; --c)
        if (c[-1] == L'.') {
            nameEnd = c - 1;
            break;
        }
    wmemcpy(proposal.name, filePart, static_cast<size_t>(nameEnd - filePart));
    return proposal;
}

ExportFormat ExportFormatFor(const wchar_t* chosenPath, unsigned extensionOffset)
{
    // Offset 0 (the name ended in a dot) or one past the string's end gives no format.
    if (extensionOffset == 0 || extensionOffset > wcslen(chosenPath))
        return ExportFormat::Unsupported;
    const wchar_t* extension = chosenPath + extensionOffset;
    if (_wcsicmp(extension, L"png") == 0)
        return ExportFormat::Png;
    if (_wcsicmp(extension, L"jpg") == 0 || _wcsicmp(extension, L"jpeg") == 0)
        return ExportFormat::Jpeg;
    return ExportFormat::Unsupported;
}

bool ChooseSaveTarget(HWND owner, const wchar_t* sourcePath, SaveTarget* target)
{
    SaveProposal proposal = ProposeSaveName(sourcePath);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = kFilter;
    dialog.nFilterIndex = 1;
    // The proposed name is also the buffer the dialog writes the chosen full path into.
    dialog.lpstrFile = proposal.name;
    dialog.nMaxFile = kPathLength;
    dialog.lpstrInitialDir = proposal.folder[0] ? proposal.folder : nullptr;
    dialog.lpstrTitle = kTitle;
    dialog.Flags = OFN_EXPLORER | OFN_NOTESTFILECREATE | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT;
    // Appended when the user types a name without an extension.
    dialog.lpstrDefExt = L"png";
    if (!GetSaveFileNameW(&dialog)) {
        // An extended error of 0 means the user cancelled, which is silent.
        if (CommDlgExtendedError() != 0)
            ShowSaveError(owner, L"Could not open the Save Image As dialog.");
        return false;
    }

    // The extension typed decides, whichever filter entry was picked.
    const ExportFormat format = ExportFormatFor(proposal.name, dialog.nFileExtension);
    if (format == ExportFormat::Unsupported) {
        ShowSaveError(owner, L"Use a .png, .jpg, or .jpeg filename.");
        return false;
    }
    wmemcpy(target->path, proposal.name, kPathLength);
    target->format = format;
    return true;
}

void ReportSaveFailure(HWND owner)
{
    ShowSaveError(owner, L"Could not save the image to the selected file.");
}
