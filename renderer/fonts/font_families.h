// The families that stand in for one that is not installed: those a generic family (sans-serif,
// serif, monospace, ...) stands for, and those of the kind a named family is drawn with. Each list
// ends with nullptr; lunasvg's font cache tries them in order and takes the first installed one.
#pragma once

#include <optional>
#include <string_view>

namespace lunasvg {

// Windows' own sans-serif families first, then the metric-compatible and the common free ones that
// a system without them may have; text is drawn with the first of them that is installed when no
// family it names is.
extern const char* const sansSerifFamilies[];

// The candidates of a generic family, and those that stand in when they are all missing (nullptr
// for none).
struct GenericFamily {
    const char* const* candidates;
    const char* const* otherwise;
};

// The generic family a name stands for (the CSS generic families, the ui-* ones and the system
// font aliases, ignoring case); none for any other name.
std::optional<GenericFamily> genericFamily(std::string_view family);

// The families a family that is not installed is drawn with: monospaced ones for a typewriter face
// (Mono, Courier, Code, ...), serif ones for a face with serifs (Serif without Sans, Times, Georgia,
// ...); nullptr for anything else, which is drawn with a sans-serif face.
const char* const* substituteFamilies(std::string_view family);

} // namespace lunasvg
