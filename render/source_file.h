// Reading drawings from disk: the whole file, the parsed document, the animation scan of a file.
#pragma once

#include <cstdint>
#include <memory>

namespace lunasvg {
class Document;
}

// The whole file as one unterminated buffer, opened for reading with read sharing only (a file
// that someone holds open for writing is refused). Returns none for a file that cannot be
// opened, is empty, is larger than maxSize bytes, or cannot be read; size is then 0. The size is
// checked before anything is read.
std::unique_ptr<uint8_t[]> ReadWholeFile(const wchar_t* path, uint32_t maxSize, uint32_t* size);

// The most text a drawing may have, as a plain file or inflated from a compressed one. lunasvg's
// tree takes 9 to 24 times the text it parses (long paths to tiny elements: 32 MB of them peak at
// 0.3 to 0.8 GB in the 32-bit build, 64 MB at 1.5 GB), and a 32-bit host has 2 GB of address
// space, which a rendering shares.
constexpr uint32_t kMaxDrawingTextSize = 32u << 20;

// The drawing's text: the file's bytes, inflated first when they are gzip-compressed (an .svgz
// file, whatever its name), the compressed bytes freed as soon as they are inflated. None, with
// size 0, for a file that cannot be read, a file larger than kMaxDrawingTextSize (compressed or
// not), and a compressed one that is corrupt, truncated or inflates beyond it.
std::unique_ptr<uint8_t[]> ReadDrawingText(const wchar_t* path, uint32_t* size);

// Reads and parses the file; the buffer is freed before returning. Call it where a render may run
// (RunOnRenderStack): the parse recurses as deep as lunasvg's bound.
std::unique_ptr<lunasvg::Document> LoadSourceDocument(const wchar_t* path);

// DetectAnimation over the drawing's text after any UTF-8 byte order mark; false for a file that
// cannot be read.
bool DetectAnimationInFile(const wchar_t* path);
