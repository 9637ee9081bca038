// Toolbar geometry and wheel arithmetic of the viewer window, on plain values.
#pragma once

#include <optional>

// The buttons, left to right.
enum class ToolbarButton : int { ZoomIn, ZoomOut, Fit, Save, Settings };
constexpr int kToolbarButtonCount = 5;

struct ButtonRect {
    int left, top, right, bottom;
};

// The button's rectangle in a client area whose right edge is clientRight, in a window of that
// dpi (every length scaled from 96 DPI). Right and bottom edges are exclusive.
ButtonRect ToolbarButtonRect(int clientRight, ToolbarButton button, int dpi);

inline bool Contains(const ButtonRect& rect, int x, int y)
{
    return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

// The active button under the point, if any. Without a bitmap only Settings is active.
std::optional<ToolbarButton> ToolbarButtonAt(int clientRight, int x, int y, bool hasBitmap, int dpi);

// Adds a wheel delta to the remainder and takes the whole notches out of it as zoom steps
// (positive away from the user); the rest keeps the sign of the sum.
int TakeWheelSteps(int* wheelRemainder, int delta);
