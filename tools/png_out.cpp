// Writing a GDI bitmap to a PNG file, and reading a PNG file to compare it with one.
#include "tools/png_out.h"

#include <plutovg.h>

#include <cstdio>
#include <vector>

namespace {

// Carries the file through plutovg's write callback, which has no return value, so a short write
// is recorded in failed.
struct PngFile {
    FILE* file;
    bool failed;
};

// Called for each piece of the encoded PNG. Later pieces are still written after a failure, and
// WriteBitmapPng checks failed at the end.
void WriteChunk(void* closure, void* data, int size)
{
    auto* out = static_cast<PngFile*>(closure);
    if (std::fwrite(data, 1, static_cast<size_t>(size), out->file) != static_cast<size_t>(size))
        out->failed = true;
}

} // namespace

bool ReadBitmapPixels(HBITMAP bitmap, std::vector<unsigned char>* pixels, int* width, int* height)
{
    BITMAP info = {};
    // Rejects a handle GetObjectW cannot describe, and a bitmap of zero width or height.
    if (!GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return false;
    *width = info.bmWidth;
    *height = info.bmHeight;

    // 32-bit top-down BGRA is the byte order of plutovg's surfaces on little-endian machines.
    BITMAPINFO request = {};
    request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    request.bmiHeader.biWidth = *width;
    // A negative height asks for top-down rows, so row 0 is the top row.
    request.bmiHeader.biHeight = -*height;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    // The count is computed in size_t. Rows of 32-bit pixels need no padding, so the stride is
    // width * 4; for example, 100 x 50 gives 20000 bytes.
    pixels->assign(static_cast<size_t>(*width) * *height * 4, 0);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, *height, pixels->data(), &request, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != *height)
        return false;
    // The fourth byte of a 32-bit BI_RGB row is not alpha, so every pixel is made opaque before
    // the premultiplied surface reads it.
    for (size_t i = 3; i < pixels->size(); i += 4)
        (*pixels)[i] = 255;
    return true;
}

bool WriteBitmapPng(HBITMAP bitmap, const wchar_t* path)
{
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    if (!ReadBitmapPixels(bitmap, &pixels, &width, &height))
        return false;

    // The surface uses the vector's memory, so pixels must outlive it; it is destroyed before the
    // vector goes.
    plutovg_surface_t* surface = plutovg_surface_create_for_data(pixels.data(), width, height, width * 4);
    if (!surface)
        return false;
    PngFile out = {_wfopen(path, L"wb"), false};
    bool ok = false;
    if (out.file) {
        ok = plutovg_surface_write_to_png_stream(surface, WriteChunk, &out) && !out.failed;
        // fclose can fail while it flushes buffered data, so its result counts as well.
        ok = std::fclose(out.file) == 0 && ok;
    }
    plutovg_surface_destroy(surface);
    return ok;
}

plutovg_surface_t* ReadPng(const wchar_t* path)
{
    FILE* file = _wfopen(path, L"rb");
    if (!file)
        return nullptr;
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + count);
    std::fclose(file);
    // plutovg takes the length as an int, hence the upper limit. An empty file is refused before
    // decoding.
    if (bytes.empty() || bytes.size() > 0x7fffffff)
        return nullptr;
    return plutovg_surface_load_from_image_data(bytes.data(), static_cast<int>(bytes.size()));
}
