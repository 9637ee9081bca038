// The two hand cursors, loaded once per process from the plugin's resources.
#pragma once

#include <windows.h>

struct HandCursors {
    HCURSOR closed;  // while dragging
    HCURSOR open;    // over a view that can be panned
};

const HandCursors& GetHandCursors();
