// Toolbar geometry and wheel arithmetic of the viewer window, on plain values.
#include "viewer/toolbar_math.h"

namespace {

constexpr int kButtonSize = 28;
constexpr int kButtonPitch = 32;
constexpr int kButtonTop = 8;
constexpr int kRightInset = 8;
constexpr int kWheelNotch = 120;

} // namespace

ButtonRect ToolbarButtonRect(int clientRight, ToolbarButton button)
{
    const int right = clientRight - kRightInset - (Settings - button) * kButtonPitch;
    return {right - kButtonSize, kButtonTop, right, kButtonTop + kButtonSize};
}

int ToolbarButtonAt(int clientRight, int x, int y, bool hasBitmap)
{
    if (Contains(ToolbarButtonRect(clientRight, Settings), x, y))
        return Settings;
    if (!hasBitmap)
        return -1;
    for (int button = ZoomIn; button < Settings; ++button)
        if (Contains(ToolbarButtonRect(clientRight, static_cast<ToolbarButton>(button)), x, y))
            return button;
    return -1;
}

int TakeWheelSteps(int* wheelRemainder, int delta)
{
    *wheelRemainder += delta;
    const int steps = *wheelRemainder / kWheelNotch;
    *wheelRemainder -= steps * kWheelNotch;
    return steps;
}
