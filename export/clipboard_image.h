// Copying a drawing to the clipboard: rendered anew, as PNG with its transparency and as a DIB over
// white.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Renders the drawing at sourcePath at width x height and puts it on the clipboard in two formats:
// the registered "PNG" format with straight alpha, for the applications that read it, and a 32-bit
// CF_DIB composited over white, for the rest. True only when both are on the clipboard; false when
// there is no picture, the render or the encoding cannot get its memory, or the clipboard stays
// busy through a few short retries (another program holding it open). An animated drawing shows
// the moment animationTime (seconds), or its still when that is negative.
bool CopyImageToClipboard(HWND owner, const wchar_t* sourcePath, int width, int height, double animationTime = -1.0);

// A PNG file (8-bit RGBA, straight alpha) of premultiplied B, G, R, A pixels, rows stride bytes
// apart, compressed for speed rather than size: the clipboard's copy is read once and thrown away.
// Empty when memory runs out.
std::string EncodePngForClipboard(const uint8_t* pixels, int width, int height, size_t stride);
