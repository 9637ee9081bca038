// The two display settings: their INI file beside the plugin, the process-wide cache, and the
// effective light or dark appearance of a window.
#include "settings/settings.h"

#include "host/module.h"

namespace {

constexpr wchar_t kSection[] = L"Display";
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

DisplaySettings LoadSettingsBesidePlugin()
{
    wchar_t path[kSettingsPathLength];
    return LoadDisplaySettings(GetSettingsIniPath(path) ? path : nullptr);
}

} // namespace

std::atomic<DisplaySettings>& GetDisplaySettings()
{
    // The compiler guards a function-local static: concurrent first callers wait for the one
    // that reads the file, and nobody sees the record half filled.
    static std::atomic<DisplaySettings> settings(LoadSettingsBesidePlugin());
    return settings;
}

DisplaySettings LoadDisplaySettings(const wchar_t* iniPath)
{
    DisplaySettings settings = kDefaultDisplaySettings;
    // An empty name would send the private-profile functions to a file in the Windows folder.
    if (!iniPath || !iniPath[0])
        return settings;
    settings.checkerboard = GetPrivateProfileIntW(kSection, L"Checkerboard", 1, iniPath) != 0;
    // Room for three characters: enough to tell a single digit from anything longer, which is
    // cut off here rather than read as a number ("03" and "12" are not themes).
    wchar_t theme[4] = {};
    const DWORD length = GetPrivateProfileStringW(kSection, L"colorTheme", L"0", theme, 4, iniPath);
    ThemeFromText(theme, length, &settings.colorTheme);
    return settings;
}

bool ResolveDarkMode(int32_t colorTheme, bool hostDark)
{
    switch (colorTheme) {
    case FollowWindows:
        return WindowsAppsAreDark();
    case AlwaysDark:
        return true;
    case FollowHost:
        return hostDark;
    default:
        return false;
    }
}

bool GetSettingsIniPath(wchar_t (&buffer)[kSettingsPathLength])
{
    // The library's own handle: the process's would name the file manager's program instead.
    const DWORD length =
        GetModuleFileNameW(PluginModule(), buffer, static_cast<DWORD>(kSettingsPathLength));
    return SettingsIniPathFromModulePath(buffer, length);
}
