// DetectAnimation over arbitrary bytes: reads nothing outside them, and agrees with a plain
// lower-cased search for its markers.
#include "render/animation.h"

#include "fuzz_support.h"

#include <algorithm>
#include <string>

namespace {

bool ReferenceDetect(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const char* marker : {"<animate", "@keyframes", "animation:", "animation-name"})
        if (text.find(marker) != std::string::npos)
            return true;
    for (size_t at = text.find("<set"); at != std::string::npos; at = text.find("<set", at + 1)) {
        const size_t next = at + 4;
        if (next < text.size() && std::string("\t\n\r /> ").find(text[next]) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so that a read past the end is caught even for the empty input.
    uint8_t* bytes = new uint8_t[size ? size : 1];
    std::copy(data, data + size, bytes);
    const bool animated = DetectAnimation(bytes, static_cast<uint32_t>(size));
    FUZZ_CHECK(animated == ReferenceDetect(data, size));
    delete[] bytes;
    return 0;
}
