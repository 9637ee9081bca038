// Small helpers on premultiplied 0xAARRGGBB pixels that the filter engine's files share.
#pragma once

#include <cstdint>

namespace lunasvg {
namespace filter_pixels {

inline uint32_t Alpha(uint32_t p)
{
    return p >> 24;
}

inline uint32_t Red(uint32_t p)
{
    return (p >> 16) & 0xFF;
}

inline uint32_t Green(uint32_t p)
{
    return (p >> 8) & 0xFF;
}

inline uint32_t Blue(uint32_t p)
{
    return p & 0xFF;
}

inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// n / 255 rounded, exact for every n up to 255 * 255.
inline uint32_t Div255(uint32_t n)
{
    n += 128;
    return (n + (n >> 8)) >> 8;
}

inline uint32_t ClampByte(float v)
{
    if (!(v > 0.f))
        return 0;
    if (v >= 255.f)
        return 255;
    return static_cast<uint32_t>(v + 0.5f);
}

inline float Clamp01(float v)
{
    if (!(v > 0.f))
        return 0.f;
    return v < 1.f ? v : 1.f;
}

// A channel straightened from its premultiplied value, rounded: c * 255 / a.
inline uint32_t Unpremultiply(uint32_t c, uint32_t a)
{
    uint32_t v = (c * 255 + a / 2) / a;
    return v < 255 ? v : 255;
}

} // namespace filter_pixels
} // namespace lunasvg
