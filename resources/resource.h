// Resource identifiers shared by the resource script and the code.
#pragma once

// The DLL's own manifest is found by the loader under this id.
#define IDR_LUMETRA_MANIFEST 2

// The settings dialog and its controls.
#define IDD_SETTINGS 103
#define IDC_COLOR_THEME 1001
#define IDC_CHECKERBOARD 1002

// Pointer cursors of the viewer: a fist while dragging, an open hand over a view that can be panned.
#define IDCUR_CLOSED_HAND 101
#define IDCUR_OPEN_HAND 102
