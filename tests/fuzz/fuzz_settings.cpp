// The settings file's value and name rules on arbitrary text: the theme is taken only from a single
// digit 0 to 3, and the INI path is the module path up to its last '.' plus ".ini", within the buffer.
#include "settings/settings.h"

#include "fuzz_support.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Code units as the settings file hands them over: UTF-16, two bytes each.
wchar_t Unit(const uint8_t* data, size_t index)
{
    return static_cast<wchar_t>(data[2 * index] | data[2 * index + 1] << 8);
}

void CheckTheme(const uint8_t* data, size_t size)
{
    // The settings file is read into a buffer of four units: at most three characters come back.
    wchar_t text[4] = {};
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(size / 2, 3));
    for (uint32_t i = 0; i < length; ++i)
        text[i] = Unit(data, i);
    ColorTheme theme = static_cast<ColorTheme>(-7);
    const bool accepted = ThemeFromText(text, length, &theme);
    const bool digit = length == 1 && text[0] >= L'0' && text[0] <= L'3';
    FUZZ_CHECK(accepted == digit);
    const int32_t value = static_cast<int32_t>(theme);
    FUZZ_CHECK(accepted ? value == text[0] - L'0' && value >= 0 && value <= 3 : value == -7);
}

void CheckIniPath(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    // The length as the module name call returns it: 0 to the buffer's size, 260 meaning cut off.
    const uint32_t length = (data[0] | data[1] << 8) % (kPathLength + 1);
    data += 2;
    size -= 2;
    wchar_t buffer[kPathLength];
    for (uint32_t i = 0; i < kPathLength; ++i)
        buffer[i] = i < size / 2 ? Unit(data, i) : (i == length ? L'\0' : L'x');
    // Mostly dots and letters, so that the paths are worth reading.
    for (uint32_t i = 0; i < kPathLength; ++i)
        if (buffer[i] % 7 == 0)
            buffer[i] = L'.';
    if (length < kPathLength)
        buffer[length] = L'\0';
    const std::wstring module(buffer, length);

    const bool formed = SettingsIniPathFromModulePath(buffer, length);
    const size_t dot = module.rfind(L'.');
    const bool expected = length > 0 && length < kPathLength && dot != std::wstring::npos &&
                          dot + 5 <= kPathLength;
    FUZZ_CHECK(formed == expected);
    if (!formed) {
        FUZZ_CHECK(buffer[0] == L'\0');
        return;
    }
    const std::wstring ini = module.substr(0, dot) + L".ini";
    FUZZ_CHECK(std::wcslen(buffer) == ini.size());
    FUZZ_CHECK(ini.compare(buffer) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckTheme(data, size);
    CheckIniPath(data, size);
    return 0;
}
