// Writing a drawing as a PNG or JPEG file through a temporary file beside the target.
#pragma once

// Renders the SVG file anew at width x height (each side 1 to 8192) over transparency for PNG or
// opaque white for JPEG (quality 90), encodes it into a temporary file in the target's folder and
// moves that onto targetPath (at most 259 characters, with a folder). True only once the whole file
// is in place; on false no temporary file remains and the target holds what it held before. An
// animated drawing shows the moment animationTime (seconds), or its still when that is negative.
bool ExportImage(const wchar_t* sourcePath, const wchar_t* targetPath, int width, int height, bool asJpeg,
                 double animationTime = -1.0);

// The encoders' write function: context is the open C-runtime stream (FILE*). Write errors are
// not checked here but left in the stream's error indicator for the caller to read once at the end.
void FileWriteCallback(void* context, void* data, int size);
