// The life of a viewer window as the host drives it: creation over the host's window, showing
// another file, the host's commands, closing.
#pragma once

#include <windows.h>

// Creates the viewer window over the parent's whole client area, showing the file fitted without
// enlargement, with the look the settings and the host's dark flag ask for; starts the theme timer,
// takes the focus and tells the host the view is fitted. The drawing renders on the window's own
// worker: creation waits a moment for the picture (kFirstPictureBudgetMs), and a picture that takes
// longer comes when it is there. The window comes back even when the file gives no picture; none
// only when no window could be made.
HWND CreateViewer(HWND parent, const wchar_t* fileName, int showFlags);

// Shows another file in the window, fitted anew, waiting for its picture as creation does. False
// when the window has no state or the new file gave no picture within that wait (the window then
// shows the placeholder for it); a drawing still rendering counts as one that gives a picture.
bool ReloadViewer(HWND window, const wchar_t* fileName, int showFlags);

// A host command. Copy puts the drawing on the clipboard: LISTPLUGIN_OK when it is there,
// LISTPLUGIN_ERROR otherwise. New parameters: a changed dark flag refreshes the theme, otherwise the
// fit flag returns to fit with enlargement. Anything else is ignored; all but a failed copy give
// LISTPLUGIN_OK.
int SendViewerCommand(HWND window, int command, int parameter);

// Destroys the window; once no viewer window is left the window class is unregistered, so that
// the library leaves nothing behind when the host unloads it.
void CloseViewer(HWND window);
