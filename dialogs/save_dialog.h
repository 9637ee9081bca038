// Save Image As: the Save dialog for a viewer window's drawing, and the name rules it follows.
#pragma once

#include "viewer/viewer_state.h"

#include <windows.h>

// What the Save dialog starts with for a viewed file.
struct SaveProposal {
    // The source's folder up to and including its last '\', empty when the path has none.
    wchar_t folder[kViewerPathLength] = {};
    // The file part without its last extension (a leading dot is no extension); doubles as the
    // dialog's file name buffer.
    wchar_t name[kViewerPathLength] = {};
};

enum class ExportFormat { Unsupported, Png, Jpeg };

// Splits the source path (cut to 259 characters) into the initial folder and the proposed name.
SaveProposal ProposeSaveName(const wchar_t* sourcePath);

// The format named by the extension the Save dialog reports: the text of chosenPath from
// extensionOffset on (the dialog's nFileExtension; 0 means the name ended in a dot), any case.
ExportFormat ExportFormatFor(const wchar_t* chosenPath, unsigned extensionOffset);

// Asks for a file name and saves the drawing of the window at the size of its current rendering;
// failures are told in a message box owned by the window's root. Does nothing without a rendering.
// Reads the state only before the dialog opens.
void SaveImageAs(ViewerState* state, HWND viewerWindow);
