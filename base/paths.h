// Paths as the host passes them: UTF-16 in buffers of a fixed size.
#pragma once

#include <cstdint>

// Code units of a path buffer, terminator included: a longer file name is cut to 259 characters.
constexpr uint32_t kPathLength = 260;
