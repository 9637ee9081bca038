// The two display settings: their INI file beside the plugin, the process-wide cache, and the
// effective light or dark appearance of a window.
#pragma once

#include <atomic>
#include <cstdint>

// Values as stored in the INI file and in DisplaySettings::colorTheme.
enum ColorTheme : int32_t {
    FollowWindows = 0,
    AlwaysLight = 1,
    AlwaysDark = 2,
    FollowHost = 3,
};

struct DisplaySettings {
    int32_t colorTheme; // a ColorTheme, 0 to 3
    bool checkerboard;
};

// Readers take one load of the whole record; a save replaces it with one store. Both builds must
// do that without a lock, or a reader could see the theme of one save with the checkerboard of another.
static_assert(std::atomic<DisplaySettings>::is_always_lock_free, "the settings record must be lock-free");

constexpr DisplaySettings kDefaultDisplaySettings = {FollowWindows, true};

// Paths here are buffers of this many UTF-16 code units, terminator included.
constexpr uint32_t kSettingsPathLength = 260;

// The process-wide settings, read from the settings file on the first call by whichever thread
// comes first; the others wait for it. Take one snapshot with load() and use only that.
std::atomic<DisplaySettings>& GetDisplaySettings();

// The settings stored in the INI file at iniPath; the defaults for what is missing or malformed,
// and for no path at all.
DisplaySettings LoadDisplaySettings(const wchar_t* iniPath);

// The theme stored as the text of length code units (terminator not counted): only a single digit
// 0 to 3 is a theme ("03", "12" and " 1" are not). False, and theme left as it was, for any other.
bool ThemeFromText(const wchar_t* text, uint32_t length, int32_t* theme);

// True for dark. FollowWindows asks the registry on every call; an unknown theme is light.
bool ResolveDarkMode(int32_t colorTheme, bool hostDark);

// The settings file beside the plugin library itself (not the host's program): the library's
// path with everything from its last '.' replaced by ".ini". False when that cannot be formed.
bool GetSettingsIniPath(wchar_t (&buffer)[kSettingsPathLength]);

// Rewrites a module path of the given length, as GetModuleFileNameW left it in the buffer, into
// the settings file path in place. False for a length of 0 or a cut-off path (length 260), a path
// without any '.', or a result that does not fit; the buffer then holds an empty string.
bool SettingsIniPathFromModulePath(wchar_t (&buffer)[kSettingsPathLength], uint32_t length);
