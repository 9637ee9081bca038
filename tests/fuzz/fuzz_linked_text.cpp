// What the renderer reads from a drawing's text before any file or parse: the names of linked files
// resolved against a folder, the DOCTYPE's entities expanded, style values checked. A name that
// resolves is a full path on a drive with no empty, . or .. part, and never one that began as a
// network or device path; an expansion stays within its bound.
#include "renderer/css_values.h"
#include "renderer/linked_files.h"
#include "renderer/xml_entities.h"

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

namespace {

void CheckPath(const std::string& href, const std::wstring& folder)
{
    std::wstring path;
    if (lunasvg::resolveLinkedPath(href, folder, &path) != lunasvg::LinkedPathVerdict::Local)
        return;
    FUZZ_CHECK(path.size() > 3 && path[1] == L':' && path[2] == L'\\');
    FUZZ_CHECK(path.find(L"\\\\") == std::wstring::npos);
    FUZZ_CHECK(path.find(L'/') == std::wstring::npos);
    for (size_t start = 3; start <= path.size();) {
        const size_t end = std::min(path.find(L'\\', start), path.size());
        const std::wstring part = path.substr(start, end - start);
        FUZZ_CHECK(!part.empty() && part != L"." && part != L"..");
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string href = input.ConsumeRandomLengthString(512);
    const bool uncFolder = input.ConsumeBool();
    CheckPath(href, uncFolder ? L"\\\\server\\share\\dir" : L"C:\\Drawings\\set");
    CheckPath(href, L"");
    if (!href.empty() && (href[0] == '\\' || href[0] == '/') && href.size() > 1 && (href[1] == '\\' || href[1] == '/')) {
        std::wstring path;
        FUZZ_CHECK(lunasvg::resolveLinkedPath(href, L"C:\\d", &path) != lunasvg::LinkedPathVerdict::Local);
    }

    const std::string name = input.ConsumeRandomLengthString(32);
    (void)lunasvg::isReadableCssValue(name, input.ConsumeRandomLengthString(256));

    const std::string text = input.ConsumeRemainingBytesAsString();
    std::string expanded;
    if (lunasvg::expandDeclaredEntities(text, expanded))
        FUZZ_CHECK(expanded.size() <= text.size() * 2 + (1u << 20));
    return 0;
}
