// The two display settings: their INI file beside the plugin, the process-wide cache, the save,
// and the effective light or dark appearance of a window.
#include "settings/settings.h"

#include "base/module.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

std::mutex settingsMutex;

namespace {

// Where the two settings live in the file.
constexpr wchar_t kSection[] = L"Display";
constexpr wchar_t kThemeKey[] = L"colorTheme";
constexpr wchar_t kCheckerboardKey[] = L"Checkerboard";
// Room for the theme text kept for a rollback, terminator included; longer texts come back cut.
constexpr DWORD kPreviousThemeLength = 32;
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

bool WindowsAppsAreDark()
{
    // Preset to light: nothing is trusted unless the call filled it from a REG_DWORD.
    DWORD light = 1;
    DWORD size = sizeof(light);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme", RRF_RT_REG_DWORD,
                                        nullptr, &light, &size);
    return status == ERROR_SUCCESS && light == 0;
}

// The folder of the host's settings file, with its last separator; empty until the host names it.
// Written once, right after the host loads the plugin, but thumbnails may already run on other
// threads, so the few readers take the lock too.
std::mutex hostFolderMutex;
wchar_t hostIniFolder[kPathLength] = {};

bool IsFile(const wchar_t* path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const wchar_t* path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Where the settings file lies, or would lie, beside the plugin and in the host's folder.
struct SettingsPlaces {
    bool besidePlugin;
    wchar_t besidePluginPath[kPathLength];
    bool inHostFolder;
    wchar_t inHostFolderPath[kPathLength];
    wchar_t hostFolder[kPathLength];
};

void FindSettingsPlaces(SettingsPlaces* places)
{
    places->besidePlugin = GetSettingsIniPath(places->besidePluginPath);
    {
        std::lock_guard<std::mutex> lock(hostFolderMutex);
        std::copy(std::begin(hostIniFolder), std::end(hostIniFolder), places->hostFolder);
    }
    places->inHostFolder = places->besidePlugin && places->hostFolder[0] &&
                           SettingsPathInFolder(places->hostFolder, places->besidePluginPath, places->inHostFolderPath);
}

DisplaySettings LoadSettingsFile()
{
    wchar_t path[kPathLength];
    return LoadDisplaySettings(SettingsFileToRead(path) ? path : nullptr);
}

} // namespace

void RememberHostIniName(const wchar_t* hostIniName)
{
    wchar_t folder[kPathLength];
    if (!FolderOfIniName(hostIniName, folder))
        folder[0] = L'\0';
    std::lock_guard<std::mutex> lock(hostFolderMutex);
    std::copy(std::begin(folder), std::end(folder), hostIniFolder);
}

bool SettingsFileToRead(wchar_t (&path)[kPathLength])
{
    SettingsPlaces places;
    FindSettingsPlaces(&places);
    const wchar_t* chosen = nullptr;
    if (places.besidePlugin && IsFile(places.besidePluginPath))
        chosen = places.besidePluginPath;
    else if (places.inHostFolder && IsFile(places.inHostFolderPath))
        chosen = places.inHostFolderPath;
    if (!chosen) {
        path[0] = L'\0';
        return false;
    }
    std::copy(chosen, chosen + kPathLength, path);
    return true;
}

bool SaveSettingsFile(DisplaySettings settings)
{
    wchar_t existing[kPathLength];
    if (SettingsFileToRead(existing))
        return SaveDisplaySettings(existing, settings);
    SettingsPlaces places;
    FindSettingsPlaces(&places);
    // No file yet: beside the plugin, unless its folder refuses to take one.
    if (SaveDisplaySettings(places.besidePlugin ? places.besidePluginPath : nullptr, settings))
        return true;
    const bool refused = !places.besidePlugin || !IsFile(places.besidePluginPath);
    return refused && places.inHostFolder && IsFolder(places.hostFolder) &&
           SaveDisplaySettings(places.inHostFolderPath, settings);
}

std::atomic<DisplaySettings>& GetDisplaySettings()
{
    // The compiler guards a function-local static: concurrent first callers wait for the one
    // that reads the file, and nobody sees the record half filled.
    static std::atomic<DisplaySettings> settings(LoadSettingsFile());
    return settings;
}

DisplaySettings LoadDisplaySettings(const wchar_t* iniPath)
{
    DisplaySettings settings = kDefaultDisplaySettings;
    // An empty name would send the private-profile functions to a file in the Windows folder.
    if (!iniPath || !iniPath[0])
        return settings;
    settings.checkerboard = GetPrivateProfileIntW(kSection, kCheckerboardKey, 1, iniPath) != 0;
    // Room for three characters: enough to tell a single digit from anything longer, which is
    // cut off here rather than read as a number ("03" and "12" are not themes).
    wchar_t theme[4] = {};
    const DWORD length = GetPrivateProfileStringW(kSection, kThemeKey, L"0", theme, 4, iniPath);
    ThemeFromText(theme, length, &settings.colorTheme);
    return settings;
}

bool SaveDisplaySettings(const wchar_t* iniPath, DisplaySettings settings)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    // An empty name would send the private-profile functions to a file in the Windows folder.
    const int32_t theme = static_cast<int32_t>(settings.colorTheme);
    if (!iniPath || !iniPath[0] || theme < 0 || theme > 3)
        return false;

    wchar_t previous[kPreviousThemeLength] = {};
    const DWORD previousLength =
        GetPrivateProfileStringW(kSection, kThemeKey, nullptr, previous, kPreviousThemeLength, iniPath);
    const wchar_t themeText[] = {static_cast<wchar_t>(L'0' + theme), L'\0'};
    if (!WritePrivateProfileStringW(kSection, kThemeKey, themeText, iniPath))
        return false;
    if (!WritePrivateProfileStringW(kSection, kCheckerboardKey, settings.checkerboard ? L"1" : L"0", iniPath)) {
        // Never leave the file holding one save's theme with another's checkerboard. A key that
        // was missing or empty goes again; there is nothing better to do should this write fail.
        WritePrivateProfileStringW(kSection, kThemeKey, previousLength ? previous : nullptr, iniPath);
        return false;
    }
    GetDisplaySettings().store(settings);
    return true;
}

bool ResolveDarkMode(ColorTheme colorTheme, bool hostDark)
{
    switch (colorTheme) {
    case ColorTheme::FollowWindows:
        return WindowsAppsAreDark();
    case ColorTheme::AlwaysDark:
        return true;
    case ColorTheme::FollowHost:
        return hostDark;
    default:
        return false;
    }
}

bool GetSettingsIniPath(wchar_t (&buffer)[kPathLength])
{
    // The library's own handle: the process's would name the file manager's program instead.
    const DWORD length = GetModuleFileNameW(PluginModule(), buffer, static_cast<DWORD>(kPathLength));
    return SettingsIniPathFromModulePath(buffer, length);
}
