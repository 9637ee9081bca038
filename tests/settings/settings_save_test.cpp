// The settings save: both keys written, the cache replaced only after both, the rollback of a half
// save, and saves from two threads never mixing.
#include "settings/settings.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr wchar_t kMissing[] = L"<missing>";

// One key of section Display as the profile functions read it; kMissing when absent.
std::wstring DisplayValue(const std::wstring& ini, const wchar_t* key, const wchar_t* section = L"Display")
{
    wchar_t value[64] = {};
    GetPrivateProfileStringW(section, key, kMissing, value, 64, ini.c_str());
    return value;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Every test starts from this cache and leaves the process's own cache as it found it.
constexpr DisplaySettings kCached = {ColorTheme::AlwaysLight, true};

class SaveDisplaySettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved_ = GetDisplaySettings().load();
        GetDisplaySettings().store(kCached);
    }
    void TearDown() override { GetDisplaySettings().store(saved_); }

    static void ExpectCache(DisplaySettings expected)
    {
        const DisplaySettings cache = GetDisplaySettings().load();
        EXPECT_EQ(cache.colorTheme, expected.colorTheme);
        EXPECT_EQ(cache.checkerboard, expected.checkerboard);
    }

    TempDir dir_;
    DisplaySettings saved_ = {};
};

// ---- Saving ----

struct SaveCase {
    const char* name;
    const char* contents; // null: no file
    DisplaySettings settings;
    const wchar_t* theme;
    const wchar_t* checkerboard;
};

void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaveWritesBothKeysTest : public SaveDisplaySettingsTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveWritesBothKeysTest, AndThenTheCache)
{
    const SaveCase& c = GetParam();
    SCOPED_TRACE(c.name);
    const std::wstring ini = c.contents ? dir_.Write(L"lumetra.ini", c.contents) : dir_.File(L"lumetra.ini");
    ASSERT_TRUE(SaveDisplaySettings(ini.c_str(), c.settings));
    EXPECT_EQ(DisplayValue(ini, L"colorTheme"), c.theme);
    EXPECT_EQ(DisplayValue(ini, L"Checkerboard"), c.checkerboard);
    const DisplaySettings read = LoadDisplaySettings(ini.c_str());
    EXPECT_EQ(read.colorTheme, c.settings.colorTheme);
    EXPECT_EQ(read.checkerboard, c.settings.checkerboard);
    ExpectCache(c.settings);
    if (c.contents) {
        EXPECT_EQ(DisplayValue(ini, L"name", L"Other"), L"value");
        EXPECT_EQ(DisplayValue(ini, L"zoom"), L"2");
    }
}

// Files with keys the save must leave alone: another section's, and another of section Display.
const char kOtherKeys[] = "[Other]\r\nname=value\r\n[Display]\r\nzoom=2\r\ncolorTheme=12\r\n";
const char kBothKeys[] = "[Other]\r\nname=value\r\n[Display]\r\ncolorTheme=3\r\nCheckerboard=0\r\nzoom=2\r\n";

INSTANTIATE_TEST_SUITE_P(Cases, SaveWritesBothKeysTest,
                         testing::Values(SaveCase{"no file yet", nullptr, {ColorTheme::AlwaysDark, false}, L"2", L"0"},
                                         SaveCase{"file with other keys", kOtherKeys, {ColorTheme::FollowHost, false}, L"3", L"0"},
                                         SaveCase{"both keys replaced", kBothKeys, {ColorTheme::FollowWindows, true}, L"0", L"1"}));

TEST_F(SaveDisplaySettingsTest, RefusesMissingPathAndUnknownTheme)
{
    const std::wstring ini = dir_.File(L"lumetra.ini");
    EXPECT_FALSE(SaveDisplaySettings(nullptr, {ColorTheme::AlwaysDark, false}));
    EXPECT_FALSE(SaveDisplaySettings(L"", {ColorTheme::AlwaysDark, false}));
    for (const int32_t theme : {-1, 4, 10})
        EXPECT_FALSE(SaveDisplaySettings(ini.c_str(), {static_cast<ColorTheme>(theme), false})) << theme;
    EXPECT_EQ(GetFileAttributesW(ini.c_str()), INVALID_FILE_ATTRIBUTES) << "a refused save wrote the file";
    ExpectCache(kCached);
}

// ---- Failing writes ----

// Makes the system refuse every write of one key of INI files of one name, and no other: the
// IniFileMapping registry key sends the key to a registry key below a volatile one, where the
// profile functions cannot create their (non-volatile) key. Run as root under Wine, no permission
// bit stops a write, but this does. The mapping is read from the registry's 64-bit view, also by
// a 32-bit process, so it is written there.
class RefusedIniKey {
public:
    RefusedIniKey(const std::wstring& fileName, const wchar_t* key)
        : mapping_(std::wstring(kMappings) + L"\\" + fileName),
          volatileKey_(L"Software\\lumetra-test-volatile-" + std::to_wstring(GetCurrentProcessId()))
    {
        HKEY created = nullptr;
        ok_ = RegCreateKeyExW(HKEY_CURRENT_USER, volatileKey_.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE,
                              nullptr, &created, nullptr) == ERROR_SUCCESS;
        if (created)
            RegCloseKey(created);
        created = nullptr;
        const std::wstring target = L"USR:" + volatileKey_ + L"\\Display";
        ok_ = ok_ &&
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, (mapping_ + L"\\Display").c_str(), 0, nullptr, 0,
                              KEY_WRITE | KEY_WOW64_64KEY, nullptr, &created, nullptr) == ERROR_SUCCESS &&
              RegSetValueExW(created, key, 0, REG_SZ, reinterpret_cast<const BYTE*>(target.c_str()),
                             static_cast<DWORD>((target.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
        if (created)
            RegCloseKey(created);
    }

    ~RefusedIniKey()
    {
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (mapping_ + L"\\Display").c_str(), KEY_WOW64_64KEY, 0);
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, mapping_.c_str(), KEY_WOW64_64KEY, 0);
        RegDeleteKeyW(HKEY_CURRENT_USER, volatileKey_.c_str());
    }

    bool ok() const { return ok_; }

private:
    static constexpr wchar_t kMappings[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping";
    std::wstring mapping_;
    std::wstring volatileKey_;
    bool ok_ = false;
};

enum class Failure {
    FolderInTheWay,      // the settings file's name is taken by a folder
    HeldWithoutSharing,  // another program has the file open and shares it with nobody
    CheckerboardRefused, // the theme can be written, the checkerboard cannot
};

struct FailureCase {
    const char* name;
    Failure failure;
    const char* contents;      // null: no file
    const wchar_t* themeAfter; // the theme's text after the failed save; kMissing: no key
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailedSaveTest : public SaveDisplaySettingsTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailedSaveTest, KeepsFileAndCache)
{
    const FailureCase& c = GetParam();
    SCOPED_TRACE(c.name);
    // A name of the test's own: the refusal applies to every file of that name.
    const std::wstring name = L"lumetra-" + std::to_wstring(GetCurrentProcessId()) + L".ini";
    const std::wstring ini = c.contents ? dir_.Write(name, c.contents) : dir_.File(name);
    const std::string before = ReadBytes(ini);
    HANDLE held = INVALID_HANDLE_VALUE;
    std::unique_ptr<RefusedIniKey> refused;
    switch (c.failure) {
    case Failure::FolderInTheWay:
        ASSERT_TRUE(CreateDirectoryW(ini.c_str(), nullptr));
        break;
    case Failure::HeldWithoutSharing:
        held = CreateFileW(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        break;
    case Failure::CheckerboardRefused:
        refused = std::make_unique<RefusedIniKey>(name, L"Checkerboard");
        ASSERT_TRUE(refused->ok());
        // The set-up must let the first write through and stop only the second.
        ASSERT_TRUE(WritePrivateProfileStringW(L"Display", L"colorTheme", L"3", ini.c_str()));
        ASSERT_FALSE(WritePrivateProfileStringW(L"Display", L"Checkerboard", L"0", ini.c_str()));
        if (c.contents)
            dir_.Write(name, c.contents);
        else
            DeleteFileW(ini.c_str());
        break;
    }

    EXPECT_FALSE(SaveDisplaySettings(ini.c_str(), {ColorTheme::AlwaysDark, false}));
    ExpectCache(kCached);

    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    if (c.failure == Failure::FolderInTheWay) {
        EXPECT_TRUE(IsFolder(ini));
        RemoveDirectoryW(ini.c_str());
    } else if (c.failure == Failure::HeldWithoutSharing) {
        EXPECT_EQ(ReadBytes(ini), before);
    } else {
        EXPECT_EQ(DisplayValue(ini, L"colorTheme"), c.themeAfter);
    }
}

const std::string kLongTheme = "[Display]\r\ncolorTheme=" + std::string(40, 'x') + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedSaveTest,
    testing::Values(FailureCase{"folder in the way", Failure::FolderInTheWay, nullptr, kMissing},
                    FailureCase{"held without sharing", Failure::HeldWithoutSharing,
                                "[Display]\r\ncolorTheme=1\r\nCheckerboard=1\r\n", nullptr},
                    FailureCase{"checkerboard refused, theme put back", Failure::CheckerboardRefused,
                                "[Display]\r\ncolorTheme=1\r\nCheckerboard=1\r\n", L"1"},
                    FailureCase{"checkerboard refused, missing theme removed", Failure::CheckerboardRefused,
                                "[Display]\r\nCheckerboard=1\r\n", kMissing},
                    FailureCase{"checkerboard refused, empty theme removed", Failure::CheckerboardRefused,
                                "[Display]\r\ncolorTheme=\r\n", kMissing},
                    FailureCase{"checkerboard refused, no file before", Failure::CheckerboardRefused, nullptr,
                                kMissing},
                    // The text kept for the rollback has room for 31 characters.
                    FailureCase{"checkerboard refused, long theme cut", Failure::CheckerboardRefused,
                                kLongTheme.c_str(), L"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}));

// ---- Two threads ----

// Two threads save different pairs over and over while a third, holding the mutex as a save
// does, looks at the file and the cache. Saves that interleaved their writes would leave one's
// theme with the other's checkerboard; a cache stored outside the lock would disagree with the file.
TEST_F(SaveDisplaySettingsTest, ConcurrentSavesNeverInterleave)
{
    const std::wstring ini = dir_.File(L"lumetra.ini");
    const DisplaySettings first = {ColorTheme::AlwaysLight, true};
    const DisplaySettings second = {ColorTheme::AlwaysDark, false};
    ASSERT_TRUE(SaveDisplaySettings(ini.c_str(), first));

    constexpr int kSaves = 150;
    std::atomic<int> running{2};
    std::atomic<int> failedSaves{0};
    auto saver = [&](DisplaySettings settings) {
        for (int i = 0; i < kSaves; ++i)
            if (!SaveDisplaySettings(ini.c_str(), settings))
                ++failedSaves;
        --running;
    };
    int looks = 0, mixed = 0, cacheBehind = 0;
    auto look = [&] {
        std::lock_guard<std::mutex> lock(settingsMutex);
        const DisplaySettings file = LoadDisplaySettings(ini.c_str());
        const DisplaySettings cache = GetDisplaySettings().load();
        ++looks;
        if (!(file.colorTheme == first.colorTheme && file.checkerboard == first.checkerboard) &&
            !(file.colorTheme == second.colorTheme && file.checkerboard == second.checkerboard))
            ++mixed;
        if (cache.colorTheme != file.colorTheme || cache.checkerboard != file.checkerboard)
            ++cacheBehind;
    };
    std::thread a(saver, first);
    std::thread b(saver, second);
    while (running.load() > 0) {
        look();
        std::this_thread::yield();
    }
    a.join();
    b.join();
    look();

    EXPECT_EQ(failedSaves.load(), 0);
    EXPECT_EQ(mixed, 0) << "of " << looks << " looks at the file";
    EXPECT_EQ(cacheBehind, 0) << "of " << looks << " looks at the cache";
}

} // namespace
