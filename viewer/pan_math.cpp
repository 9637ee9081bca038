// Panning the view from the keyboard and the wheel, on plain values.
#include "viewer/pan_math.h"

#include <algorithm>

namespace {

// At 96 DPI: the least a small step moves, however small the window.
constexpr int kMinPanStep = 16;
constexpr int kWheelNotch = 120;

// Virtual-key codes, as Windows numbers them.
constexpr unsigned kPageUpKey = 0x21, kPageDownKey = 0x22, kEndKey = 0x23, kHomeKey = 0x24, kLeftKey = 0x25,
                   kUpKey = 0x26, kRightKey = 0x27, kDownKey = 0x28;

} // namespace

bool PanKeyOf(unsigned virtualKey, PanKey* key)
{
    switch (virtualKey) {
    case kLeftKey: *key = PanKey::Left; return true;
    case kRightKey: *key = PanKey::Right; return true;
    case kUpKey: *key = PanKey::Up; return true;
    case kDownKey: *key = PanKey::Down; return true;
    case kPageUpKey: *key = PanKey::PageUp; return true;
    case kPageDownKey: *key = PanKey::PageDown; return true;
    case kHomeKey: *key = PanKey::Home; return true;
    case kEndKey: *key = PanKey::End; return true;
    default: return false;
    }
}

int PanStep(int areaSide, int dpi)
{
    return std::max(areaSide / 10, ScaleToDpi(kMinPanStep, dpi));
}

int PageStep(int areaSide, int dpi)
{
    return std::max(areaSide - PanStep(areaSide, dpi), 1);
}

Scroll ScrollAfterPanKey(PanKey key, bool shift, Scroll scroll, Size bitmap, Size area, int dpi)
{
    // Moves are added in 64 bits: a scroll far out of range must not wrap before it is clamped.
    long long x = scroll.x, y = scroll.y;
    switch (key) {
    case PanKey::Left: x -= PanStep(area.width, dpi); break;
    case PanKey::Right: x += PanStep(area.width, dpi); break;
    case PanKey::Up: y -= PanStep(area.height, dpi); break;
    case PanKey::Down: y += PanStep(area.height, dpi); break;
    case PanKey::PageUp:
        (shift ? x : y) -= shift ? PageStep(area.width, dpi) : PageStep(area.height, dpi);
        break;
    case PanKey::PageDown:
        (shift ? x : y) += shift ? PageStep(area.width, dpi) : PageStep(area.height, dpi);
        break;
    case PanKey::Home: x = y = 0; break;
    case PanKey::End: x = bitmap.width; y = bitmap.height; break;
    }
    const auto clamp = [](long long value, int bitmapSide, int areaSide) {
        const long long limited = std::min<long long>(std::max<long long>(value, -1), bitmapSide);
        return ClampScroll(static_cast<int>(limited), bitmapSide, areaSide);
    };
    return {clamp(x, bitmap.width, area.width), clamp(y, bitmap.height, area.height)};
}

int TakePanPixels(int* remainder, int delta, int step)
{
    const long long sum = static_cast<long long>(delta) * step + *remainder;
    const long long pixels = sum / kWheelNotch;
    *remainder = static_cast<int>(sum - pixels * kWheelNotch);
    return static_cast<int>(pixels);
}
