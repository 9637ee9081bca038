// The rules for the settings file's values and its name, on plain buffers: no system call, so
// they build for any platform.
#include "settings/settings.h"

#include <algorithm>
#include <iterator>
#include <string>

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

bool FolderOfIniName(const wchar_t* iniName, wchar_t (&folder)[kPathLength])
{
    folder[0] = L'\0';
    if (!iniName)
        return false;
    size_t length = 0;
    while (length < kPathLength && iniName[length])
        ++length;
    if (length == 0 || length == kPathLength)
        return false;
    size_t end = length;
    while (end > 0 && iniName[end - 1] != L'\\' && iniName[end - 1] != L'/')
        --end;
    if (end == 0)
        return false;
    std::copy(iniName, iniName + end, folder);
    folder[end] = L'\0';
    return true;
}

bool SettingsPathInFolder(const wchar_t* folder, const wchar_t* settingsPath, wchar_t (&buffer)[kPathLength])
{
    buffer[0] = L'\0';
    const wchar_t* name = settingsPath;
    for (const wchar_t* c = settingsPath; *c; ++c)
        if (*c == L'\\')
            name = c + 1;
    const size_t folderLength = std::char_traits<wchar_t>::length(folder);
    const size_t nameLength = std::char_traits<wchar_t>::length(name);
    if (folderLength == 0 || nameLength == 0 || folderLength + nameLength >= kPathLength)
        return false;
    std::copy(folder, folder + folderLength, buffer);
    std::copy(name, name + nameLength + 1, buffer + folderLength);
    return true;
}
