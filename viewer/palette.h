// The two colour sets of the viewer window.
#pragma once

#include <cstdint>

// Colours are 0x00BBGGRR, as GDI takes them.
struct Palette {
    uint32_t background;
    uint32_t text;
    uint32_t buttonFill;
    uint32_t buttonBorder;
    uint32_t iconStroke;
};

constexpr Palette LightPalette = {0xFFFFFF, 0x606060, 0xF0F0F0, 0xA0A0A0, 0x404040};
constexpr Palette DarkPalette = {0x242424, 0xD0D0D0, 0x383838, 0x787878, 0xEEEEEE};

inline const Palette& PaletteFor(bool dark)
{
    return dark ? DarkPalette : LightPalette;
}
