// The two display settings: their INI file beside the plugin, the process-wide cache, the save,
// and the effective light or dark appearance of a window.
#pragma once

#include "base/paths.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// Values as stored in the INI file.
enum class ColorTheme : int32_t {
    FollowWindows = 0,
    AlwaysLight = 1,
    AlwaysDark = 2,
    FollowHost = 3,
};

struct DisplaySettings {
    ColorTheme colorTheme;
    bool checkerboard;
};

// Readers take one load of the whole record; a save replaces it with one store. Both builds must
// do that without a lock, or a reader could see the theme of one save with the checkerboard of another.
static_assert(std::atomic<DisplaySettings>::is_always_lock_free, "the settings record must be lock-free");

constexpr DisplaySettings kDefaultDisplaySettings = {ColorTheme::FollowWindows, true};

// The process-wide settings, read from the settings file on the first call by whichever thread
// comes first; the others wait for it. Take one snapshot with load() and use only that.
std::atomic<DisplaySettings>& GetDisplaySettings();

// The settings stored in the INI file at iniPath; the defaults for what is missing or malformed,
// and for no path at all.
DisplaySettings LoadDisplaySettings(const wchar_t* iniPath);

// Serialises saves: reading the old theme, both file writes, the rollback and the cache store.
// Constant-initialised, so it is usable from the moment the library is loaded. Never held while a
// message loop runs (a message box, a dialog); readers of the cache never take it.
extern std::mutex settingsMutex;

// Writes the theme and then the checkerboard to the INI file at iniPath, and stores both in the
// cache once both writes succeeded; all under settingsMutex. False when there is no path, the theme
// is not 0 to 3, or a write fails. The cache is then unchanged, and if only the checkerboard could
// not be written, the theme is put back to its previous text (cut to 31 characters) or removed
// when it had none.
bool SaveDisplaySettings(const wchar_t* iniPath, DisplaySettings settings);

// The theme stored as the text of length code units (terminator not counted): only a single digit
// 0 to 3 is a theme ("03", "12" and " 1" are not). False, and theme left as it was, for any other.
bool ThemeFromText(const wchar_t* text, uint32_t length, ColorTheme* theme);

// True for dark. FollowWindows asks the registry on every call; an unknown theme is light.
bool ResolveDarkMode(ColorTheme colorTheme, bool hostDark);

// The settings file beside the plugin library itself (not the host's program): the library's
// path with everything from its last '.' replaced by ".ini". False when that cannot be formed.
bool GetSettingsIniPath(wchar_t (&buffer)[kPathLength]);

// Rewrites a module path of the given length, as GetModuleFileNameW left it in the buffer, into
// the settings file path in place. False for a length of 0 or a cut-off path (length 260), a path
// without any '.', or a result that does not fit; the buffer then holds an empty string.
bool SettingsIniPathFromModulePath(wchar_t (&buffer)[kPathLength], uint32_t length);
