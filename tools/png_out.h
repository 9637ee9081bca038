// Writing a GDI bitmap to a PNG file.
#pragma once

#include <windows.h>

// Writes the bitmap as an opaque PNG; false if its pixels cannot be read or the file written.
bool WriteBitmapPng(HBITMAP bitmap, const wchar_t* path);
