// UTF-8 and UTF-16 text, converted both ways; shared by the tests and the benchmark program.
#pragma once

#include <string>

std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);
