// Toolbar geometry and wheel arithmetic of the viewer window, on plain values.
#include "viewer/toolbar_math.h"

#include "viewer/view_math.h"

namespace {

// Lengths at 96 DPI: a 28-pixel square every 32 pixels, which leaves a 4-pixel gap, placed 8
// pixels from the top and the right edge.
constexpr int kButtonSize = 28;
constexpr int kButtonPitch = 32;
constexpr int kButtonTop = 8;
constexpr int kRightInset = 8;
constexpr int kWheelNotch = 120;

} // namespace

ButtonRect ToolbarButtonRect(int clientRight, ToolbarButton button, int dpi)
{
    // The number of button places counted from the right: 0 for Settings up to 4 for ZoomIn. With
    // clientRight 800 at 96 DPI, Settings spans 764 to 792 and ZoomIn 636 to 664.
    const int fromRight = static_cast<int>(ToolbarButton::Settings) - static_cast<int>(button);
    const int right = clientRight - ScaleToDpi(kRightInset, dpi) - fromRight * ScaleToDpi(kButtonPitch, dpi);
    const int top = ScaleToDpi(kButtonTop, dpi), size = ScaleToDpi(kButtonSize, dpi);
    return {right - size, top, right, top + size};
}

std::optional<ToolbarButton> ToolbarButtonAt(int clientRight, int x, int y, bool hasBitmap, int dpi)
{
    // Settings is tested first and whether or not there is a bitmap, so it stays active in an
    // empty window.
    if (Contains(ToolbarButtonRect(clientRight, ToolbarButton::Settings, dpi), x, y))
        return ToolbarButton::Settings;
    if (!hasBitmap)
        return std::nullopt;
    for (const ToolbarButton button :
         {ToolbarButton::ZoomIn, ToolbarButton::ZoomOut, ToolbarButton::Fit, ToolbarButton::Save})
        if (Contains(ToolbarButtonRect(clientRight, button, dpi), x, y))
            return button;
    return std::nullopt;
}

int TakeWheelSteps(int* wheelRemainder, int delta)
{
    *wheelRemainder += delta;
    // Integer division truncates toward zero, so the remainder keeps the sign of the sum. From 0,
    // a delta of -200 gives -1 step and leaves -80.
    const int steps = *wheelRemainder / kWheelNotch;
    *wheelRemainder -= steps * kWheelNotch;
    return steps;
}
