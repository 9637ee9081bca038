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

// The most text a compressed drawing may inflate to. lunasvg's tree takes 9 to 24 times the text
// it parses (long paths to tiny elements: 32 MB of them peak at 0.3 to 0.8 GB in the 32-bit build,
// 64 MB at 1.5 GB), and a 32-bit host has 2 GB of address space, which a rendering shares.
constexpr uint32_t kMaxInflatedSize = 32u << 20;

// The drawing's text: the file's bytes, inflated first when they are gzip-compressed (an .svgz
// file, whatever its name), the compressed bytes freed as soon as they are inflated. None, with
// size 0, for a file ReadWholeFile refuses and for a compressed one that is corrupt, truncated or
// inflates beyond kMaxInflatedSize.
std::unique_ptr<uint8_t[]> ReadDrawingText(const wchar_t* path, uint32_t* size);

// Reads and parses the file; the buffer is freed before returning. Call it on a large stack
// unless the drawing is known to be shallow. nesting, if given, receives how deeply it nests.
std::unique_ptr<lunasvg::Document> LoadSourceDocument(const wchar_t* path, uint32_t* nesting = nullptr);

// DetectAnimation over the drawing's text after any UTF-8 byte order mark; false for a file that
// cannot be read.
bool DetectAnimationInFile(const wchar_t* path);
