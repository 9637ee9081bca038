// Writing a drawing as a PNG or JPEG file through a temporary file beside the target.
#include "export/export_image.h"

#include "base/paths.h"
#include "render/band_threads.h"
#include "render/fit.h"
#include "render/large_stack.h"
#include "render/source_file.h"

#include <windows.h>

#include <io.h>
#include <lunasvg.h>
#include <plutovg.h>

#include <cstdio>
#include <cwchar>

namespace {

constexpr int kJpegQuality = 90;
// lunasvg colours are 0xRRGGBBAA.
constexpr uint32_t kJpegBackground = 0xFFFFFFFF;
constexpr uint32_t kPngBackground = 0x00000000;

// The target's folder with its last '\'. A path too long for the buffer is refused rather than cut:
// a cut path could name another folder than the target's.
bool TargetFolder(const wchar_t* targetPath, wchar_t (&folder)[kPathLength])
{
    const size_t length = wcsnlen(targetPath, kPathLength);
    if (length >= kPathLength)
        return false;
    wmemcpy(folder, targetPath, length + 1);
    wchar_t* slash = wcsrchr(folder, L'\\');
    if (!slash)
        return false;
    slash[1] = L'\0';
    return true;
}

lunasvg::Bitmap RenderForExport(const wchar_t* sourcePath, int width, int height, uint32_t background)
{
    std::unique_ptr<lunasvg::Document> document = LoadSourceDocument(sourcePath);
    if (!document)
        return {};
    // The same test as the display's: a drawing without a usable size shows nothing, so it exports
    // nothing either (the file may have changed since it was shown).
    if (!HasUsableSize(document->width(), document->height()))
        return {};
    return RenderPicture(*document, width, height, background, BandThreadsFor());
}

lunasvg::Bitmap RenderOnRenderStack(const wchar_t* sourcePath, int width, int height, uint32_t background)
{
    if (width <= 0 || height <= 0 || width > kMaxRenderSide || height > kMaxRenderSide)
        return {};
    lunasvg::Bitmap bitmap;
    auto render = [&] { bitmap = RenderForExport(sourcePath, width, height, background); };
    RunOnRenderStack(render);
    return bitmap;
}

// Encodes into the open stream and closes it; true only if every byte reached the file.
bool EncodeAndClose(FILE* stream, const lunasvg::Bitmap& bitmap, bool asJpeg)
{
    // Both encoders convert the pixels to RGBA in place and back afterwards.
    const bool encoded = asJpeg ? plutovg_surface_write_to_jpg_stream(bitmap.surface(), FileWriteCallback, stream,
                                                                      kJpegQuality)
                                : bitmap.writeToPng(FileWriteCallback, stream);
    // The buffer is emptied here rather than by fclose so that a failed last write shows in the error
    // indicator: a close whose flush fails is not reported by every C run-time (Wine's returns 0).
    // The data goes to the disk before the move, which is only a rename in the file system's journal:
    // otherwise a crash soon after could leave an empty or torn file where the old one was.
    const bool committed = encoded && fflush(stream) == 0 && _commit(_fileno(stream)) == 0;
    const bool streamError = ferror(stream) != 0;
    const bool closed = fclose(stream) == 0;
    return committed && !streamError && closed;
}

} // namespace

lunasvg::Bitmap RenderAtSize(const wchar_t* sourcePath, int width, int height)
{
    return RenderOnRenderStack(sourcePath, width, height, kPngBackground);
}

void FileWriteCallback(void* context, void* data, int size)
{
    if (size > 0)
        fwrite(data, 1, static_cast<size_t>(size), static_cast<FILE*>(context));
}

bool ExportImage(const wchar_t* sourcePath, const wchar_t* targetPath, int width, int height, bool asJpeg)
{
    // lunasvg fills in a side that is not positive from the drawing's proportions: that would be an
    // image of a size nobody chose. Larger than any rendering the viewer makes is refused too.
    if (width <= 0 || height <= 0 || width > kMaxRenderSide || height > kMaxRenderSide)
        return false;
    wchar_t folder[kPathLength];
    if (!TargetFolder(targetPath, folder))
        return false;

    // GetTempFileNameW writes up to MAX_PATH characters.
    wchar_t tempPath[MAX_PATH];
    {
        const lunasvg::Bitmap bitmap =
            RenderOnRenderStack(sourcePath, width, height, asJpeg ? kJpegBackground : kPngBackground);
        if (bitmap.isNull())
            return false;
        // Beside the target, so that the final move is a rename within one volume.
        if (!GetTempFileNameW(folder, L"svg", 0, tempPath))
            return false;
        FILE* stream = _wfopen(tempPath, L"wb");
        if (!stream || !EncodeAndClose(stream, bitmap, asJpeg)) {
            DeleteFileW(tempPath);
            return false;
        }
    }
    if (!MoveFileExW(tempPath, targetPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(tempPath);
        return false;
    }
    return true;
}
