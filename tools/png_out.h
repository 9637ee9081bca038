// Writing a GDI bitmap to a PNG file, and reading a PNG file to compare it with one.
#pragma once

#include <windows.h>

#include <vector>

typedef struct plutovg_surface plutovg_surface_t;

// The bitmap's pixels, top row first, as bytes B, G, R, 255.
bool ReadBitmapPixels(HBITMAP bitmap, std::vector<unsigned char>* pixels, int* width, int* height);

// Writes the bitmap as an opaque PNG; false if its pixels cannot be read or the file written.
bool WriteBitmapPng(HBITMAP bitmap, const wchar_t* path);

// A PNG file of any colour type and depth as a premultiplied surface (the caller destroys it), or
// nullptr if it cannot be read or decoded.
plutovg_surface_t* ReadPng(const wchar_t* path);
