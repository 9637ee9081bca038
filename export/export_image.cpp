// Writing a drawing as a PNG or JPEG file through a temporary file beside the target.
#include "export/export_image.h"

#include "base/paths.h"
#include "render/raster.h"

#include <windows.h>

#include <io.h>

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

// Encodes into the open stream and closes it; true only if every byte reached the file.
bool EncodeAndClose(FILE* stream, Picture& picture, bool asJpeg)
{
    const bool encoded = asJpeg ? picture.WriteJpeg(FileWriteCallback, stream, kJpegQuality)
                                : picture.WritePng(FileWriteCallback, stream);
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

void FileWriteCallback(void* context, void* data, int size)
{
    if (size > 0)
        fwrite(data, 1, static_cast<size_t>(size), static_cast<FILE*>(context));
}

bool ExportImage(const wchar_t* sourcePath, const wchar_t* targetPath, int width, int height, bool asJpeg,
                 double animationTime)
{
    wchar_t folder[kPathLength];
    if (!TargetFolder(targetPath, folder))
        return false;

    // GetTempFileNameW writes up to MAX_PATH characters.
    wchar_t tempPath[MAX_PATH];
    {
        PictureRequest request = ExactPicture(width, height, asJpeg ? kJpegBackground : kPngBackground);
        request.animationTime = animationTime;
        Picture picture = RenderFilePicture(sourcePath, request);
        if (picture.empty())
            return false;
        // Beside the target, so that the final move is a rename within one volume.
        if (!GetTempFileNameW(folder, L"svg", 0, tempPath))
            return false;
        FILE* stream = _wfopen(tempPath, L"wb");
        if (!stream || !EncodeAndClose(stream, picture, asJpeg)) {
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
