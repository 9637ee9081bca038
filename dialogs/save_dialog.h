// Save Image As: the Save dialog for a drawing, and the name rules it follows.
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

// Asks for a file name and saves the drawing at sourcePath rendered anew at width x height;
// failures are told in a message box owned by owner.
void SaveImageAs(HWND owner, const wchar_t* sourcePath, int width, int height);
