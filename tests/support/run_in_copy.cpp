// Running a test in a copy of the test program placed in a fresh folder, so that code which looks
// beside its own module (the settings file) looks into a folder of the test's own.
#include "support/run_in_copy.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Set in the copy's environment only.
constexpr wchar_t kCopyVariable[] = L"LUMETRA_TEST_IN_COPY";
constexpr DWORD kCopyTimeoutMs = 60000;

} // namespace

bool RunCurrentTestInCopy(const std::wstring& exeName)
{
    if (GetEnvironmentVariableW(kCopyVariable, nullptr, 0) > 0)
        return false;

    TempDir dir;
    wchar_t self[MAX_PATH];
    const DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH);
    EXPECT_TRUE(selfLength > 0 && selfLength < MAX_PATH);
    const std::wstring copy = dir.File(exeName);
    if (!CopyFileW(self, copy.c_str(), FALSE)) {
        ADD_FAILURE() << "cannot copy the test program to " << Narrow(copy);
        return true;
    }

    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    const std::wstring logPath = dir.File(L"copy.log");
    HANDLE log = CreateFileW(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    if (log == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create " << Narrow(logPath);
        return true;
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = log;
    startup.hStdError = log;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::wstring commandLine =
        L"\"" + copy + L"\" --gtest_filter=" + Widen(test->test_suite_name()) + L"." + Widen(test->name());
    PROCESS_INFORMATION process = {};
    SetEnvironmentVariableW(kCopyVariable, L"1");
    const BOOL started = CreateProcessW(copy.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        dir.path().c_str(), &startup, &process);
    SetEnvironmentVariableW(kCopyVariable, nullptr);
    CloseHandle(log);
    if (!started) {
        ADD_FAILURE() << "cannot start " << Narrow(copy);
        return true;
    }

    const bool finished = WaitForSingleObject(process.hProcess, kCopyTimeoutMs) == WAIT_OBJECT_0;
    if (!finished) {
        // A dialog left open, or a deadlock: ending the copy ends its windows too.
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    const std::string output = ReadBytes(logPath);
    EXPECT_TRUE(finished) << "the copy did not finish within " << kCopyTimeoutMs / 1000 << " s\n" << output;
    EXPECT_EQ(exitCode, 0u) << output;
    // A filter that matched nothing would pass as well.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    return true;
}

std::wstring CopyFolder()
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring WriteBesideCopy(const std::wstring& name, const std::string& bytes)
{
    const std::wstring path = CopyFolder() + L"\\" + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}
