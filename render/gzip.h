// Gzip-compressed drawings (.svgz): telling them apart and inflating them within a bound. No
// system call, so it builds for any platform.
#pragma once

#include <cstdint>
#include <memory>

// Whether the bytes start with the gzip signature, 1F 8B.
bool IsGzip(const uint8_t* bytes, uint32_t size);

// The whole content of a gzip file of one or more members, as one unterminated buffer; size receives
// its length. None (size 0) for a corrupt or truncated stream, bytes after the last member other than
// zero padding, empty content, or content longer than limit: a small file must not make the caller
// hold gigabytes, and a stream that cannot be read to its end gives no partial drawing.
std::unique_ptr<uint8_t[]> Gunzip(const uint8_t* bytes, uint32_t size, uint32_t limit, uint32_t* inflatedSize);
