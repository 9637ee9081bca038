// The settings file and its path, the process-wide cache, and the effective dark mode.
#include "settings/settings.h"

#include "support/run_in_copy.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// ---- Settings file path ----

struct PathCase {
    const char* name;
    std::wstring modulePath; // its length is what GetModuleFileNameW would return
    std::wstring iniPath;    // empty: no path can be formed
};

// A path of the given length with its only '.' at the given index.
std::wstring PathWithDotAt(size_t dot, size_t length)
{
    std::wstring path = L"C:\\" + std::wstring(length - 3, L'p');
    path[dot] = L'.';
    return path;
}

class SettingsIniPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(SettingsIniPathTest, ReplacesFromLastDot)
{
    const PathCase& c = GetParam();
    // Filled the way GetModuleFileNameW leaves a cut-off path: the whole buffer, no terminator.
    wchar_t buffer[kPathLength];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    const size_t copied = std::min<size_t>(c.modulePath.size(), kPathLength);
    std::copy_n(c.modulePath.begin(), copied, buffer);
    if (copied < kPathLength)
        buffer[copied] = L'\0';

    EXPECT_EQ(SettingsIniPathFromModulePath(buffer, static_cast<uint32_t>(c.modulePath.size())), !c.iniPath.empty())
        << c.name;
    EXPECT_EQ(std::wstring(buffer), c.iniPath) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsIniPathTest,
    testing::Values(
        // Both builds installed in one folder share one file.
        PathCase{"64-bit build", L"C:\\Tools\\TC\\plugins\\lumetra.wlx64", L"C:\\Tools\\TC\\plugins\\lumetra.ini"},
        PathCase{"32-bit build", L"C:\\Tools\\TC\\plugins\\lumetra.wlx", L"C:\\Tools\\TC\\plugins\\lumetra.ini"},
        PathCase{"last of several dots", L"C:\\TC\\lumetra.v2.wlx64", L"C:\\TC\\lumetra.v2.ini"},
        PathCase{"dot only in a folder name", L"C:\\TC.9\\plugins\\lumetra", L"C:\\TC.ini"},
        PathCase{"no dot", L"C:\\TC\\plugins\\lumetra", L""}, PathCase{"nothing returned", L"", L""},
        // ".ini" and its terminator need five code units from the dot on.
        PathCase{"259 characters, dot at 255", PathWithDotAt(255, 259),
                 PathWithDotAt(255, 259).substr(0, 255) + L".ini"},
        PathCase{"259 characters, dot at 256", PathWithDotAt(256, 259), L""},
        PathCase{"cut off at 260 characters", PathWithDotAt(250, 260), L""}));

// ---- The host's folder ----

TEST(FolderOfIniName, KeepsTheFolderOfTheHostsSettingsFile)
{
    const std::wstring longest = L"C:\\" + std::wstring(250, L'f') + L"\\a.ini"; // 259 characters
    const std::wstring unterminated(kPathLength, L'x');
    struct Case {
        const char* name;
        const wchar_t* iniName;
        const wchar_t* folder; // empty: none
    } cases[] = {
        {"usual", L"C:\\Users\\me\\AppData\\Roaming\\GHISLER\\wincmd.ini",
         L"C:\\Users\\me\\AppData\\Roaming\\GHISLER\\"},
        {"forward slash", L"D:/tc/wincmd.ini", L"D:/tc/"},
        {"root", L"C:\\wincmd.ini", L"C:\\"},
        {"no folder", L"wincmd.ini", L""},
        {"empty", L"", L""},
        {"259 characters", longest.c_str(), L""}, // set below
        {"not terminated within a path buffer", unterminated.c_str(), L""},
    };
    const std::wstring longestFolder = longest.substr(0, longest.size() - 5);
    cases[5].folder = longestFolder.c_str();
    ASSERT_EQ(longest.size(), 259u);
    for (const Case& c : cases) {
        wchar_t folder[kPathLength];
        EXPECT_EQ(FolderOfIniName(c.iniName, folder), c.folder[0] != L'\0') << c.name;
        EXPECT_EQ(std::wstring(folder), c.folder) << c.name;
    }
    wchar_t folder[kPathLength];
    EXPECT_FALSE(FolderOfIniName(nullptr, folder));
}

TEST(SettingsPathInFolder, TakesTheSettingsFileNameIntoTheFolder)
{
    wchar_t path[kPathLength];
    ASSERT_TRUE(SettingsPathInFolder(L"D:\\tc\\", L"C:\\Program Files\\TC\\plugins\\lumetra.ini", path));
    EXPECT_EQ(std::wstring(path), L"D:\\tc\\lumetra.ini");
    // 248 characters of folder and 11 of name fill the buffer; one more does not fit.
    const std::wstring folder = L"C:\\" + std::wstring(244, L'f') + L"\\";
    EXPECT_TRUE(SettingsPathInFolder(folder.c_str(), L"C:\\lumetra.ini", path));
    EXPECT_EQ(std::wstring(path).size(), 259u);
    EXPECT_FALSE(SettingsPathInFolder((folder + L"g").c_str(), L"C:\\lumetra.ini", path));
    EXPECT_EQ(path[0], L'\0');
}

// Where the settings are read from and saved to, with a settings file of the host's beside the
// plugin's: the test runs in a copy of this program, standing in for the plugin in its folder.
class SettingsPlacementTest : public testing::Test {
  protected:
    void SetUp() override
    {
        inCopy_ = !RunCurrentTestInCopy(L"lumetra.exe");
        if (!inCopy_)
            return;
        besidePlugin_ = CopyFolder() + L"\\lumetra.ini";
        inHostFolder_ = hostFolder_.File(L"lumetra.ini");
        RememberHostIniName(hostFolder_.File(L"wincmd.ini").c_str());
    }

    std::wstring Read()
    {
        wchar_t path[kPathLength];
        return SettingsFileToRead(path) ? path : L"";
    }

    bool inCopy_ = false;
    TempDir hostFolder_;
    std::wstring besidePlugin_, inHostFolder_;
};

TEST_F(SettingsPlacementTest, FileBesidePluginWins)
{
    if (!inCopy_)
        return;
    EXPECT_EQ(Read(), L"") << "no file anywhere: the defaults";
    hostFolder_.Write(L"lumetra.ini", "[Display]\r\ncolorTheme=3\r\n");
    EXPECT_EQ(Narrow(Read()), Narrow(inHostFolder_));
    WriteBesideCopy(L"lumetra.ini", "[Display]\r\ncolorTheme=1\r\n");
    EXPECT_EQ(Narrow(Read()), Narrow(besidePlugin_));
    // The save goes where the reading found the file.
    ASSERT_TRUE(SaveSettingsFile({ColorTheme::AlwaysDark, false}));
    EXPECT_EQ(LoadDisplaySettings(besidePlugin_.c_str()).colorTheme, ColorTheme::AlwaysDark);
    EXPECT_EQ(LoadDisplaySettings(inHostFolder_.c_str()).colorTheme, ColorTheme::FollowHost);
}

TEST_F(SettingsPlacementTest, SaveKeepsToTheFileInTheHostsFolder)
{
    if (!inCopy_)
        return;
    hostFolder_.Write(L"lumetra.ini", "[Display]\r\ncolorTheme=3\r\n");
    ASSERT_TRUE(SaveSettingsFile({ColorTheme::AlwaysDark, false}));
    EXPECT_EQ(LoadDisplaySettings(inHostFolder_.c_str()).colorTheme, ColorTheme::AlwaysDark);
    EXPECT_EQ(GetFileAttributesW(besidePlugin_.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(SettingsPlacementTest, FirstSaveGoesBesideAWritablePlugin)
{
    if (!inCopy_)
        return;
    ASSERT_TRUE(SaveSettingsFile({ColorTheme::AlwaysDark, false}));
    EXPECT_EQ(LoadDisplaySettings(besidePlugin_.c_str()).colorTheme, ColorTheme::AlwaysDark);
    EXPECT_EQ(GetFileAttributesW(inHostFolder_.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A plugin folder where no file can be created, as under Program Files: run by the read-only
// folder test (tests/settings/read_only_folder_test.py), which places this program there and names
// a writable folder for the host's settings in LUMETRA_HOST_SETTINGS; skipped otherwise.
TEST(ReadOnlyPluginFolder, SettingsGoBesideTheHostsOwn)
{
    wchar_t hostFolder[kPathLength];
    if (GetEnvironmentVariableW(L"LUMETRA_HOST_SETTINGS", hostFolder, kPathLength) == 0)
        GTEST_SKIP() << "runs in a read-only folder only";
    wchar_t self[kPathLength];
    ASSERT_TRUE(GetSettingsIniPath(self));
    HANDLE probe = CreateFileW(self, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_EQ(probe, INVALID_HANDLE_VALUE) << "the plugin's folder takes files: this would prove nothing";

    // No folder of the host's known: nowhere to go, and nothing written.
    EXPECT_FALSE(SaveSettingsFile({ColorTheme::AlwaysDark, false}));
    const std::wstring inHostFolder = std::wstring(hostFolder) + L"\\lumetra.ini";
    EXPECT_EQ(GetFileAttributesW(inHostFolder.c_str()), INVALID_FILE_ATTRIBUTES);

    RememberHostIniName((std::wstring(hostFolder) + L"\\wincmd.ini").c_str());
    ASSERT_TRUE(SaveSettingsFile({ColorTheme::AlwaysDark, false}));
    const DisplaySettings saved = LoadDisplaySettings(inHostFolder.c_str());
    EXPECT_EQ(saved.colorTheme, ColorTheme::AlwaysDark);
    EXPECT_FALSE(saved.checkerboard);
    wchar_t read[kPathLength];
    ASSERT_TRUE(SettingsFileToRead(read));
    EXPECT_EQ(Narrow(read), Narrow(inHostFolder));
    EXPECT_EQ(GetDisplaySettings().load().colorTheme, ColorTheme::AlwaysDark);
}

// ---- Reading the settings file ----

struct IniCase {
    const char* name;
    const char* contents; // null: no file
    ColorTheme colorTheme;
    bool checkerboard;
};

class LoadDisplaySettingsTest : public testing::TestWithParam<IniCase> {};

TEST_P(LoadDisplaySettingsTest, ReadsDisplaySection)
{
    const IniCase& c = GetParam();
    TempDir dir;
    const std::wstring path = c.contents ? dir.Write(L"lumetra.ini", c.contents) : dir.File(L"lumetra.ini");
    const DisplaySettings settings = LoadDisplaySettings(path.c_str());
    EXPECT_EQ(settings.colorTheme, c.colorTheme) << c.name;
    EXPECT_EQ(settings.checkerboard, c.checkerboard) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadDisplaySettingsTest,
    testing::Values(
        IniCase{"no file", nullptr, ColorTheme::FollowWindows, true},
        IniCase{"as the dialog saves dark without checkerboard", "[Display]\r\ncolorTheme=2\r\nCheckerboard=0\r\n",
                ColorTheme::AlwaysDark, false},
        IniCase{"theme 1", "[Display]\r\ncolorTheme=1\r\n", ColorTheme::AlwaysLight, true},
        IniCase{"theme 3", "[Display]\r\ncolorTheme=3\r\n", ColorTheme::FollowHost, true},
        IniCase{"theme 4", "[Display]\r\ncolorTheme=4\r\n", ColorTheme::FollowWindows, true},
        IniCase{"theme 03", "[Display]\r\ncolorTheme=03\r\n", ColorTheme::FollowWindows, true},
        IniCase{"theme 12", "[Display]\r\ncolorTheme=12\r\n", ColorTheme::FollowWindows, true},
        IniCase{"theme x", "[Display]\r\ncolorTheme=x\r\n", ColorTheme::FollowWindows, true},
        IniCase{"theme empty", "[Display]\r\ncolorTheme=\r\n", ColorTheme::FollowWindows, true},
        IniCase{"theme of four characters", "[Display]\r\ncolorTheme=2abc\r\n", ColorTheme::FollowWindows, true},
        IniCase{"theme -1", "[Display]\r\ncolorTheme=-1\r\n", ColorTheme::FollowWindows, true},
        IniCase{"checkerboard 2", "[Display]\r\ncolorTheme=1\r\nCheckerboard=2\r\n", ColorTheme::AlwaysLight, true},
        IniCase{"checkerboard 1", "[Display]\r\nCheckerboard=1\r\n", ColorTheme::FollowWindows, true},
        IniCase{"checkerboard 0 alone", "[Display]\r\nCheckerboard=0\r\n", ColorTheme::FollowWindows, false},
        IniCase{"keys of another section", "[Viewer]\r\ncolorTheme=2\r\nCheckerboard=0\r\n", ColorTheme::FollowWindows,
                true}));

TEST(LoadDisplaySettings, NoPathGivesDefaults)
{
    for (const wchar_t* path : {static_cast<const wchar_t*>(nullptr), L""}) {
        const DisplaySettings settings = LoadDisplaySettings(path);
        EXPECT_EQ(settings.colorTheme, ColorTheme::FollowWindows);
        EXPECT_TRUE(settings.checkerboard);
    }
}

// ---- The process-wide cache ----

// Many threads ask at once, and all must get the one record, read from the file beside the module,
// and read only once. Only a fresh process shows the first load, so the check runs in a copy of
// this program with a settings file of its own beside it.
TEST(GetDisplaySettings, LoadsFileBesideModuleOnce)
{
    if (RunCurrentTestInCopy(L"lumetra.exe"))
        return;
    // Nothing has read the settings yet in the copy.
    const std::wstring expectedIni = WriteBesideCopy(L"lumetra.ini", "[Display]\r\ncolorTheme=2\r\nCheckerboard=0\r\n");

    constexpr int kThreads = 8;
    std::atomic<bool> go{false};
    std::vector<std::atomic<DisplaySettings>*> caches(kThreads);
    std::vector<DisplaySettings> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            caches[i] = &GetDisplaySettings();
            seen[i] = caches[i]->load();
        });
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(caches[i], caches[0]);
        EXPECT_EQ(seen[i].colorTheme, ColorTheme::AlwaysDark);
        EXPECT_FALSE(seen[i].checkerboard);
    }

    wchar_t ini[kPathLength];
    ASSERT_TRUE(GetSettingsIniPath(ini));
    EXPECT_EQ(Narrow(ini), Narrow(expectedIni));

    // A change to the file is not seen while the module stays loaded.
    ASSERT_TRUE(WritePrivateProfileStringW(L"Display", L"colorTheme", L"1", ini));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Display", L"Checkerboard", L"1", ini));
    const DisplaySettings later = GetDisplaySettings().load();
    EXPECT_EQ(later.colorTheme, ColorTheme::AlwaysDark);
    EXPECT_FALSE(later.checkerboard);
}

// ---- Dark-mode resolution ----

constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// The registry here is the Wine prefix's own; the test changes the Windows app theme value and
// puts back whatever it found, the key included.
class WindowsAppThemeTest : public testing::Test {
  protected:
    void SetUp() override
    {
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                                  nullptr, &key_, &disposition),
                  ERROR_SUCCESS);
        createdKey_ = disposition == REG_CREATED_NEW_KEY;
        DWORD size = 0;
        if (RegQueryValueExW(key_, kLightThemeValue, nullptr, &savedType_, nullptr, &size) == ERROR_SUCCESS) {
            saved_.resize(size);
            hadValue_ =
                RegQueryValueExW(key_, kLightThemeValue, nullptr, &savedType_, saved_.data(), &size) == ERROR_SUCCESS;
            saved_.resize(size);
        }
    }

    void TearDown() override
    {
        if (!key_)
            return;
        if (hadValue_)
            RegSetValueExW(key_, kLightThemeValue, 0, savedType_, saved_.data(), static_cast<DWORD>(saved_.size()));
        else
            RegDeleteValueW(key_, kLightThemeValue);
        RegCloseKey(key_);
        if (createdKey_)
            RegDeleteKeyW(HKEY_CURRENT_USER, kPersonalizeKey);
    }

    void Store(DWORD type, const void* data, DWORD size)
    {
        ASSERT_EQ(RegSetValueExW(key_, kLightThemeValue, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    }

    HKEY key_ = nullptr;
    bool createdKey_ = false;
    bool hadValue_ = false;
    DWORD savedType_ = REG_NONE;
    std::vector<BYTE> saved_;
};

// All states in one test, so that no two test processes change the value at the same time.
TEST_F(WindowsAppThemeTest, EachThemeResolves)
{
    const DWORD zero = 0, one = 1, two = 2;
    const ULONGLONG zero64 = 0;
    const wchar_t text[] = L"0";
    struct RegistryCase {
        const char* name;
        DWORD type; // REG_NONE: the value is missing
        const void* data;
        DWORD size;
        bool windowsDark;
    };
    const RegistryCase cases[] = {
        {"missing", REG_NONE, nullptr, 0, false},
        {"DWORD 0", REG_DWORD, &zero, sizeof(zero), true},
        {"DWORD 1", REG_DWORD, &one, sizeof(one), false},
        {"DWORD 2", REG_DWORD, &two, sizeof(two), false},
        {"text 0", REG_SZ, text, sizeof(text), false},
        {"four zero bytes as binary", REG_BINARY, &zero, sizeof(zero), false},
        {"QWORD 0", REG_QWORD, &zero64, sizeof(zero64), false},
    };
    for (const RegistryCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.type == REG_NONE)
            RegDeleteValueW(key_, kLightThemeValue);
        else
            Store(c.type, c.data, c.size);
        for (const bool hostDark : {false, true}) {
            SCOPED_TRACE(hostDark ? "host dark" : "host light");
            EXPECT_EQ(ResolveDarkMode(ColorTheme::FollowWindows, hostDark), c.windowsDark);
            EXPECT_FALSE(ResolveDarkMode(ColorTheme::AlwaysLight, hostDark));
            EXPECT_TRUE(ResolveDarkMode(ColorTheme::AlwaysDark, hostDark));
            EXPECT_EQ(ResolveDarkMode(ColorTheme::FollowHost, hostDark), hostDark);
            for (const int32_t unknown : {-1, 4, 1000})
                EXPECT_FALSE(ResolveDarkMode(static_cast<ColorTheme>(unknown), hostDark)) << unknown;
        }
    }
}

} // namespace
