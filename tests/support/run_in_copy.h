// Running a test in a copy of the test program placed in a fresh folder, so that code which looks
// beside its own module (the settings file) looks into a folder of the test's own.
#pragma once

#include <string>

// In the test program as started: copies it under exeName into a fresh folder, runs the current
// test there and nothing else, expects it to pass (its output goes into the failure message),
// removes the folder and returns true. In the copy: returns false, and the caller goes on with the
// test's body. The copy gets 60 seconds and is ended after that.
bool RunCurrentTestInCopy(const std::wstring& exeName);

// In the copy: the folder it runs from, without a trailing backslash.
std::wstring CopyFolder();

// In the copy: writes a file of that name beside it and returns its full path.
std::wstring WriteBesideCopy(const std::wstring& name, const std::string& bytes);
