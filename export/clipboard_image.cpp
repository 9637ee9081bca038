// Copying a drawing to the clipboard: rendered anew, as PNG with its transparency and as a DIB over
// white.
#include "export/clipboard_image.h"

#include "render/composite.h"
#include "render/raster.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int kOpenAttempts = 5;
constexpr DWORD kRetryPauseMs = 20;

void AppendChunk(std::string* png, const char* kind, const std::string& data)
{
    const uint32_t length = static_cast<uint32_t>(data.size());
    const char size[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                          static_cast<char>(length >> 8), static_cast<char>(length)};
    png->append(size, 4);
    const size_t start = png->size();
    png->append(kind, 4);
    png->append(data);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png->data() + start), static_cast<uInt>(4 + data.size()));
    const char check[4] = {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
                           static_cast<char>(crc)};
    png->append(check, 4);
}

// Global memory of the given bytes, for the clipboard; none when it cannot be had.
HGLOBAL GlobalCopy(const void* data, size_t size)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory)
        return nullptr;
    void* target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(target, data, size);
    GlobalUnlock(memory);
    return memory;
}

// A bottom-up 32-bit DIB of the pixels composited over white, its fourth bytes 255, as CF_DIB
// holds it.
HGLOBAL DibOverWhite(const Picture& picture)
{
    const int width = picture.width(), height = picture.height();
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(rowBytes * height);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(header) + rowBytes * height);
    if (!memory)
        return nullptr;
    auto* target = static_cast<uint8_t*>(GlobalLock(memory));
    if (!target) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(target, &header, sizeof(header));
    // Each row composited as the thumbnails are, then spread to four bytes a pixel.
    std::vector<uint8_t> row;
    try {
        row.resize(DisplayRowStride(width));
    } catch (const std::bad_alloc&) {
        GlobalUnlock(memory);
        GlobalFree(memory);
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = picture.data() + static_cast<size_t>(y) * picture.stride();
        CompositePremultipliedToDisplay(source, 0, row.data(), 0, width, 1, 0xFFFFFF, false, false);
        uint8_t* d = target + sizeof(header) + static_cast<size_t>(height - 1 - y) * rowBytes;
        for (int x = 0; x < width; ++x, d += 4) {
            d[0] = row[x * 3];
            d[1] = row[x * 3 + 1];
            d[2] = row[x * 3 + 2];
            d[3] = 255;
        }
    }
    GlobalUnlock(memory);
    return memory;
}

// Opens the clipboard for the owner, trying again for a moment while another program holds it.
bool OpenClipboardSoon(HWND owner)
{
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (attempt > 0)
            Sleep(kRetryPauseMs);
        if (OpenClipboard(owner))
            return true;
    }
    return false;
}

} // namespace

std::string EncodePngForClipboard(const uint8_t* pixels, int width, int height, size_t stride)
{
    // Straightened as lunasvg does it for its own PNG files.
    const uint8_t* straight = StraightColourTable();
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row, out;
    try {
        row.resize(rowBytes + 1);
        out.resize(1 << 16);
    } catch (const std::bad_alloc&) {
        return {};
    }
    std::string compressed;
    z_stream z = {};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK)
        return {};
    bool failed = false;
    for (int y = 0; y <= height && !failed; ++y) {
        const bool last = y == height;
        if (!last) {
            // Filter type 0: the row as it is, in R, G, B, A order with straight colour.
            row[0] = 0;
            const uint8_t* s = pixels + static_cast<size_t>(y) * stride;
            uint8_t* d = row.data() + 1;
            for (int x = 0; x < width; ++x, s += 4, d += 4) {
                const unsigned a = s[3];
                const uint8_t* colour = straight + a * 256;
                d[0] = colour[s[2]];
                d[1] = colour[s[1]];
                d[2] = colour[s[0]];
                d[3] = static_cast<uint8_t>(a);
            }
            z.next_in = row.data();
            z.avail_in = static_cast<uInt>(row.size());
        }
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            const int status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR) {
                failed = true;
                break;
            }
            try {
                compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
            } catch (const std::bad_alloc&) {
                failed = true;
                break;
            }
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    if (failed)
        return {};

    std::string header(13, '\0');
    const uint32_t sides[2] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b)
            header[i * 4 + b] = static_cast<char>(sides[i] >> (24 - 8 * b));
    header[8] = 8; // bits a channel
    header[9] = 6; // RGBA
    try {
        std::string png("\x89PNG\r\n\x1A\n", 8);
        png.reserve(8 + 3 * 12 + header.size() + compressed.size());
        AppendChunk(&png, "IHDR", header);
        AppendChunk(&png, "IDAT", compressed);
        AppendChunk(&png, "IEND", "");
        return png;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool CopyImageToClipboard(HWND owner, const wchar_t* sourcePath, int width, int height, double animationTime)
{
    PictureRequest request = ExactPicture(width, height);
    request.animationTime = animationTime;
    const Picture picture = RenderFilePicture(sourcePath, request);
    if (picture.empty())
        return false;
    const UINT pngFormat = RegisterClipboardFormatW(L"PNG");
    HGLOBAL dib = DibOverWhite(picture);
    HGLOBAL png = nullptr;
    {
        const std::string encoded = EncodePngForClipboard(picture.data(), width, height, picture.stride());
        if (!encoded.empty())
            png = GlobalCopy(encoded.data(), encoded.size());
    }
    bool copied = false;
    // Both made before the clipboard is opened, so that it is held only for a moment.
    if (dib && png && pngFormat && OpenClipboardSoon(owner)) {
        if (EmptyClipboard()) {
            // The clipboard owns what it took; what it refused stays ours to free.
            const bool pngTaken = SetClipboardData(pngFormat, png) != nullptr;
            if (pngTaken)
                png = nullptr;
            const bool dibTaken = SetClipboardData(CF_DIB, dib) != nullptr;
            if (dibTaken)
                dib = nullptr;
            copied = pngTaken && dibTaken;
        }
        CloseClipboard();
    }
    if (png)
        GlobalFree(png);
    if (dib)
        GlobalFree(dib);
    return copied;
}
