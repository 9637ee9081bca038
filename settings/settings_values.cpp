// The rules for the settings file's values and its name, on plain buffers: no system call, so
// they build for any platform.
#include "settings/settings.h"

#include <algorithm>
#include <iterator>

bool ThemeFromText(const wchar_t* text, uint32_t length, ColorTheme* theme)
{
    if (length != 1 || text[0] < L'0' || text[0] > L'3')
        return false;
    *theme = static_cast<ColorTheme>(text[0] - L'0');
    return true;
}

bool SettingsIniPathFromModulePath(wchar_t (&buffer)[kPathLength], uint32_t length)
{
    constexpr wchar_t kExtension[] = L".ini";
    // A full buffer means the path was cut off, and older systems leave it unterminated then.
    if (length > 0 && length < kPathLength) {
        // The last '.' anywhere in the path, folder names included; .wlx and .wlx64 both lose theirs,
        // so the two builds installed in one folder share one file.
        wchar_t* const end = buffer + length;
        wchar_t* dot = end;
        for (wchar_t* c = buffer; c != end; ++c)
            if (*c == L'.')
                dot = c;
        if (dot != end && static_cast<size_t>(buffer + kPathLength - dot) >= std::size(kExtension)) {
            std::copy(std::begin(kExtension), std::end(kExtension), dot);
            return true;
        }
    }
    buffer[0] = L'\0';
    return false;
}
