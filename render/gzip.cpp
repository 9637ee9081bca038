// Gzip-compressed drawings (.svgz): telling them apart and inflating them within a bound.
#include "render/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// zlib's decoder on the heap of this call, ended on every way out.
struct Inflater {
    z_stream stream = {};
    bool ready = false;
    // 15 bits of window, plus 16: a gzip header and trailer, nothing else.
    Inflater() { ready = inflateInit2(&stream, 15 + 16) == Z_OK; }
    ~Inflater()
    {
        if (ready)
            inflateEnd(&stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

// A first guess at the content's length: the last member's trailer says it (modulo 4 GiB; a lie
// costs only a regrowth), held within the limit.
size_t FirstCapacity(const uint8_t* bytes, uint32_t size, uint32_t limit)
{
    uint32_t stated = 0;
    if (size >= 18)
        stated = bytes[size - 4] | bytes[size - 3] << 8 | bytes[size - 2] << 16 |
                 static_cast<uint32_t>(bytes[size - 1]) << 24;
    size_t capacity = stated ? stated : static_cast<size_t>(size) * 4;
    return std::max<size_t>(std::min<size_t>(capacity, limit), 4096);
}

// Only zero bytes after the last member, as some tools pad files; gzip itself takes them so.
bool OnlyPadding(const uint8_t* bytes, size_t size)
{
    return std::all_of(bytes, bytes + size, [](uint8_t byte) { return byte == 0; });
}

} // namespace

bool IsGzip(const uint8_t* bytes, uint32_t size)
{
    return size >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

std::unique_ptr<uint8_t[]> Gunzip(const uint8_t* bytes, uint32_t size, uint32_t limit, uint32_t* inflatedSize)
{
    *inflatedSize = 0;
    if (!IsGzip(bytes, size) || limit == 0)
        return nullptr;
    Inflater inflater;
    if (!inflater.ready)
        return nullptr;
    z_stream& z = inflater.stream;
    size_t capacity = FirstCapacity(bytes, size, limit);
    std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[capacity]);
    if (!out)
        return nullptr;
    size_t used = 0;
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = size;
    for (;;) {
        if (used == capacity) {
            // Full: grow, within the limit plus one byte, which tells content beyond the limit.
            if (capacity > limit)
                return nullptr;
            const size_t grown = std::min<size_t>(capacity * 2, static_cast<size_t>(limit) + 1);
            std::unique_ptr<uint8_t[]> larger(new (std::nothrow) uint8_t[grown]);
            if (!larger)
                return nullptr;
            std::memcpy(larger.get(), out.get(), used);
            out = std::move(larger);
            capacity = grown;
        }
        z.next_out = out.get() + used;
        z.avail_out = static_cast<uInt>(capacity - used);
        const int status = inflate(&z, Z_NO_FLUSH);
        used = capacity - z.avail_out;
        if (used > limit)
            return nullptr;
        if (status == Z_STREAM_END) {
            // Another member may follow; anything else but padding makes the file corrupt.
            if (z.avail_in == 0 || OnlyPadding(z.next_in, z.avail_in))
                break;
            if (!IsGzip(z.next_in, z.avail_in) || inflateReset(&z) != Z_OK)
                return nullptr;
            continue;
        }
        // Z_BUF_ERROR with input left means the output was full; with none left the file ended
        // in the middle of the stream.
        if (status == Z_BUF_ERROR && z.avail_in > 0 && used == capacity)
            continue;
        if (status != Z_OK)
            return nullptr;
    }
    if (used == 0)
        return nullptr;
    *inflatedSize = static_cast<uint32_t>(used);
    return out;
}
