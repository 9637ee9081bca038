// ElementNesting over arbitrary bytes under several limits: reads nothing outside the bytes, never
// counts more elements than there are '<', and every limit gives the answer the largest one implies.
#include "render/nesting.h"

#include "fuzz_support.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t* bytes = new uint8_t[size ? size : 1];
    std::copy(data, data + size, bytes);
    const uint32_t length = static_cast<uint32_t>(size);

    const uint32_t unlimited = ElementNesting(bytes, length, UINT32_MAX - 1);
    FUZZ_CHECK(unlimited <= static_cast<uint32_t>(std::count(data, data + size, '<')));
    for (const uint32_t limit : {0u, 1u, 2u, 7u, 256u, kMaxElementNesting}) {
        const uint32_t nesting = ElementNesting(bytes, length, limit);
        FUZZ_CHECK(nesting == (unlimited > limit ? limit + 1 : unlimited));
    }
    delete[] bytes;
    return 0;
}
