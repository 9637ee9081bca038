// Reading drawings from disk: the whole file, the parsed document, the animation scan of a file.
#pragma once

#include <cstdint>
#include <memory>

namespace lunasvg {
class Document;
}

// The whole file as one unterminated buffer, opened for reading with read sharing only (a file
// that someone holds open for writing is refused). Returns none for a file that cannot be
// opened, is empty, is 4 GiB or larger, or cannot be read; size is then 0.
std::unique_ptr<uint8_t[]> ReadWholeFile(const wchar_t* path, uint32_t* size);

// Reads and parses the file; the buffer is freed before returning. Call it on a large stack
// unless the drawing is known to be shallow.
std::unique_ptr<lunasvg::Document> LoadSourceDocument(const wchar_t* path);

// DetectAnimation over the file's bytes after any UTF-8 byte order mark; false for a file that
// cannot be read.
bool DetectAnimationInFile(const wchar_t* path);
