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

// The settings file is lumetra.ini beside the plugin, or, where that folder is read-only (a plugin
// installed under Program Files), beside the host's own settings. The host names its settings file
// right after loading the plugin; this keeps its folder for the rest of the process.
void RememberHostIniName(const wchar_t* hostIniName);

// The file the settings are read from: the one beside the plugin when it exists, otherwise the one
// in the host's folder when that exists. False when neither does (the defaults apply then).
bool SettingsFileToRead(wchar_t (&path)[kPathLength]);

// The dialog's save, into the file the settings are read from; when there is none yet, beside the
// plugin, or in the host's folder when the plugin's folder refuses the new file. False when no file
// could take them (see SaveDisplaySettings for what is left behind then).
bool SaveSettingsFile(DisplaySettings settings);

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

// The folder of the host's settings file name, up to and including its last '\\' or '/'. False for
// an empty name, a name without a folder, or a name that is not terminated within a path buffer.
bool FolderOfIniName(const wchar_t* iniName, wchar_t (&folder)[kPathLength]);

// folder (ending in a separator) followed by the file name of settingsPath (what follows its last
// '\\'). False, and an empty buffer, when the result does not fit.
bool SettingsPathInFolder(const wchar_t* folder, const wchar_t* settingsPath, wchar_t (&buffer)[kPathLength]);

// Rewrites a module path of the given length, as GetModuleFileNameW left it in the buffer, into
// the settings file path in place. False for a length of 0 or a cut-off path (length 260), a path
// without any '.', or a result that does not fit; the buffer then holds an empty string.
bool SettingsIniPathFromModulePath(wchar_t (&buffer)[kPathLength], uint32_t length);
