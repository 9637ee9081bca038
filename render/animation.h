// Telling whether an SVG file looks animated, by a plain scan of its bytes for a few markers.
#pragma once

#include <cstdint>

// True when the bytes hold "<animate", "@keyframes", "animation:", "animation-name", or "<set"
// followed by white space, '/' or '>', in any ASCII letter case. Markers count wherever they are,
// comments and attribute values included. Reads bytes[0] to bytes[size - 1] only.
bool DetectAnimation(const uint8_t* bytes, uint32_t size);
