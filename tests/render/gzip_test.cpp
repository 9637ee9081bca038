// Inflating gzip-compressed drawings: whole streams only, within a bound.
#include "render/gzip.h"

#include "support/test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// What Gunzip gives, or "<none>".
std::string Inflated(const std::string& bytes, uint32_t limit = 1 << 20)
{
    uint32_t size = 12345;
    const std::unique_ptr<uint8_t[]> text =
        Gunzip(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), limit, &size);
    if (!text) {
        EXPECT_EQ(size, 0u);
        return "<none>";
    }
    return std::string(reinterpret_cast<const char*>(text.get()), size);
}

TEST(Gunzip, InflatesWholeStreamsOnly)
{
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>";
    const std::string member = GzipOf(svg);
    std::string corrupt = member;
    corrupt[corrupt.size() - 6] ^= 0x55; // the CRC no longer matches
    std::string flipped = member;
    flipped[12] ^= 0xFF; // the compressed data itself
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"one member", member, svg},
        {"two members, read whole", member + GzipOf("<!-- more -->"), svg + "<!-- more -->"},
        {"zero padding after the last member", member + std::string(512, '\0'), svg},
        {"other bytes after the last member", member + "junk", "<none>"},
        {"truncated in the data", member.substr(0, member.size() / 2), "<none>"},
        {"truncated in the trailer", member.substr(0, member.size() - 3), "<none>"},
        {"wrong checksum", corrupt, "<none>"},
        {"corrupt data", flipped, "<none>"},
        {"empty content", GzipOf(""), "<none>"},
        {"signature only", std::string("\x1F\x8B", 2), "<none>"},
        {"not gzip", svg, "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Inflated(c.bytes), c.text) << c.name;
}

TEST(Gunzip, StopsAtTheLimit)
{
    const std::string text(100000, 'a');
    const std::string bytes = GzipOf(text);
    EXPECT_EQ(Inflated(bytes, 100000), text);
    EXPECT_EQ(Inflated(bytes, 99999), "<none>");
    // A trailer that claims little does not let more through, nor a second member.
    std::string lying = bytes;
    lying[lying.size() - 4] = 1;
    lying[lying.size() - 3] = lying[lying.size() - 2] = lying[lying.size() - 1] = 0;
    EXPECT_EQ(Inflated(lying, 99999), "<none>");
    EXPECT_EQ(Inflated(bytes + bytes, 150000), "<none>");
}

// A bomb: a gigabyte of one byte in about a megabyte. It stops at the limit without taking more
// than the limit's worth of memory, in about the time the limit takes to inflate.
TEST(Gunzip, BombStopsAtTheLimit)
{
    std::string bomb;
    const std::string chunk = GzipOf(std::string(16 << 20, 'x'));
    for (int i = 0; i < 64; ++i)
        bomb += chunk;
    EXPECT_LT(bomb.size(), 2u << 20);
    EXPECT_EQ(Inflated(bomb, 32u << 20), "<none>");
}

} // namespace
