// The operations that change a viewer window's view: layout, zoom, fit and theme, and the two
// dialogs a window opens.
#pragma once

#include "viewer/view_math.h"
#include "viewer/viewer_state.h"
#include "viewer/window_dpi.h"


// The image area of the window's client rectangle: less the notice bar of an animated drawing.
Size ClientImageArea(const ViewerState* state, HWND window);

// Re-reads the display settings into dark and checkerboard.
void ResolveTheme(ViewerState* state);

// How long showing a file waits for its first picture before it returns; past that the window shows
// that it is rendering, and the picture comes when it is there. At 1920x1080, 95 % of the benchmark's
// drawings render in under 8 ms and all but 7 of 173 in under 15 ms (the rest take 28 ms and more);
// with the window's own creation, loading then holds the file manager's thread under 30 ms.
constexpr DWORD kFirstPictureBudgetMs = 20;

// Takes the window's DPI, recomputes the image area and, when needed (always when forced), hands a
// render of the drawing at the new size to the window's worker; clamps the scroll. The picture
// takes the new size at once (the bitmap scaled to it until the render arrives). Does not repaint.
void UpdateLayout(ViewerState* state, HWND window, bool force);

// The worker's result for the newest request, when it is there: the new picture replaces the old
// one. A render that gave no picture leaves the picture of the same file, if there is one, and its
// view; otherwise the window shows the placeholder. Repaints.
void TakeRenderedPicture(ViewerState* state, HWND window);

// Waits up to the first-picture budget for the render on its way, and takes it.
void AwaitFirstPicture(ViewerState* state, HWND window);

// Changes the first-picture budget (kFirstPictureBudgetMs), for tests that need to know whether a
// load came back with its picture or without.
void SetFirstPictureBudget(DWORD milliseconds);

// Cancels the render on its way and lets the worker go; no result reaches the window afterwards.
void StopViewerRenders(ViewerState* state, HWND window);

// Zooms by 1.1 per step about the anchor (client coordinates), repaints, and tells the host the
// view is no longer fitted. Nothing happens without a bitmap or when the zoom is at its limit; a
// render that fails brings back the zoom and picture the window had.
void ApplyZoom(ViewerState* state, HWND window, int steps, int anchorX, int anchorY);

// Shows the drawing at its natural size (see ActualSizeBox) about the anchor (client coordinates),
// as ApplyZoom does a step; the view keeps that size when the window changes size, until the zoom
// changes otherwise. Nothing without a bitmap or for a drawing of less than a pixel; already at its
// natural size, the zoom label comes back and nothing else happens.
void ShowActualSize(ViewerState* state, HWND window, int anchorX, int anchorY);

// Back to zoom 1 with enlargement allowed; repaints, tells the host the view is fitted and shows
// the zoom label.
void ResetToFit(ViewerState* state, HWND window);

// The zoom label after a change of zoom: shown at once, faded out by FadeZoomLabel on the label
// timer, hidden at once by HideZoomLabel. Nothing is shown without a bitmap.
void ShowZoomLabel(ViewerState* state, HWND window);
void FadeZoomLabel(ViewerState* state, HWND window);
void HideZoomLabel(ViewerState* state, HWND window);

// Turns the checkerboard setting over and saves it as the settings dialog does; every window takes
// it as it takes the dialog's settings, this one at once.
void ToggleCheckerboard(HWND window);

// Takes a changed theme or checkerboard setting: renders again and repaints only on a change.
void RefreshTheme(ViewerState* state, HWND window);

// Tells the host whether the view is fitted (posted to the viewer's parent).
void PostFitNotification(HWND window, bool fitted);
// The same, remembered in the state.
void TellHostFitted(ViewerState* state, HWND window, bool fitted);

// The settings dialog, owned by the window's root; after OK the window takes the new settings at
// once if it still has its state (the dialog's message loop may have closed it meanwhile).
void OpenViewerSettings(HWND window);

// Save Image As for the window's drawing: the Save dialog chooses a file, and the drawing is exported
// there at the size of its current rendering, a failure told in a message box; nothing without one.
void SaveViewerImage(const ViewerState* state, HWND window);

// Puts the window's drawing on the clipboard, rendered anew at the size of its current rendering;
// false without one or when the copy fails. Shows nothing.
bool CopyViewerImage(const ViewerState* state, HWND window);

// Seconds of a steady wall clock, what playback's clock runs on.
double WallSeconds();

// Whether the window is visible and its top-level window not minimised.
bool ViewerWindowShown(HWND window);

// A tick of the frame timer: asks the worker for the frame at the playback clock's time when
// DecideFrame says so, counting the frames asked for and dropped. Never waits.
void OnFrameTimer(ViewerState* state, HWND window);

// Space and the menu: pauses an animated drawing at the frame on screen, or plays it on from there.
void ToggleAnimation(ViewerState* state, HWND window);

// Pauses at t seconds of document time and renders that frame as a new view.
void SeekAnimation(ViewerState* state, HWND window, double t);

// For a file shown anew: no playback until its first render says what it is; the clock at 0.
void ResetPlayback(ViewerState* state, HWND window);

// The document time an export or a copy shows: the frame on screen while paused, else the still
// (negative).
double ExportAnimationTime(const ViewerState* state);
