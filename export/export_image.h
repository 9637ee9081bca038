// Writing a drawing as a PNG or JPEG file through a temporary file beside the target.
#pragma once

#include <lunasvg.h>

// The drawing at sourcePath rendered anew at width x height over transparency, as lunasvg renders
// (premultiplied B, G, R, A), on a large stack since the tree recurses as deep as the drawing nests.
// A null bitmap when the file gives no picture, the render cannot get its memory, or a side is not
// 1 to 8192 (lunasvg would fill in a side that is not positive from the drawing's proportions: an
// image of a size nobody chose).
lunasvg::Bitmap RenderAtSize(const wchar_t* sourcePath, int width, int height);

// Renders the SVG file anew at width x height (each side 1 to 8192) over transparency for PNG or
// opaque white for JPEG (quality 90), encodes it into a temporary file in the target's folder and
// moves that onto targetPath (at most 259 characters, with a folder). True only once the whole file
// is in place; on false no temporary file remains and the target holds what it held before.
bool ExportImage(const wchar_t* sourcePath, const wchar_t* targetPath, int width, int height, bool asJpeg);

// The encoders' write function: context is the open C-runtime stream (FILE*). Write errors are
// not checked here but left in the stream's error indicator for the caller to read once at the end.
void FileWriteCallback(void* context, void* data, int size);
