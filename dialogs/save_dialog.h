// Save Image As: the Save dialog for a drawing, and the name rules it follows. The dialog only
// chooses; the viewer's operation exports.
#pragma once

#include "base/paths.h"

#include <windows.h>

// What the Save dialog starts with for a viewed file.
struct SaveProposal {
    // The source's folder up to and including its last '\', empty when the path has none.
    wchar_t folder[kPathLength] = {};
    // The file part without its last extension (a leading dot is no extension); doubles as the
    // dialog's file name buffer.
    wchar_t name[kPathLength] = {};
};

enum class ExportFormat { Unsupported, Png, Jpeg };

// Splits the source path into the initial folder (none when it does not fit the dialog's buffer)
// and the proposed name.
SaveProposal ProposeSaveName(const wchar_t* sourcePath);

// The format named by the extension the Save dialog reports: the text of chosenPath from
// extensionOffset on (the dialog's nFileExtension; 0 means the name ended in a dot), any case.
ExportFormat ExportFormatFor(const wchar_t* chosenPath, unsigned extensionOffset);

// What the user chose to save as: the file, and the format its extension names.
struct SaveTarget {
    wchar_t path[kPathLength] = {};
    ExportFormat format = ExportFormat::Unsupported;
};

// Asks for a file name for the drawing at sourcePath, starting in its folder with its name. True
// with a target of a format we write; false when the user cancels, or after telling in a message
// box owned by owner that the dialog could not open or the name ends in another extension.
bool ChooseSaveTarget(HWND owner, const wchar_t* sourcePath, SaveTarget* target);

// Tells in a message box owned by owner that the image could not be saved to the chosen file.
void ReportSaveFailure(HWND owner);
