// Paths as the host passes them: UTF-16 in buffers of a fixed size.
#pragma once

#include <cstdint>

// Code units of a fixed path buffer, terminator included: the settings file and the Save dialog use
// them. The file a viewer shows is kept whole, however long its name.
constexpr uint32_t kPathLength = 260;
