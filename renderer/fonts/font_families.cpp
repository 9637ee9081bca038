// The families that stand in for one that is not installed.
#include "renderer/fonts/font_families.h"

#include "renderer/ascii_case.h"

namespace lunasvg {

// Left without static so the header can export it; it also serves as the otherwise list of
// cursive, fantasy and the system-ui aliases, and like every list here it ends with nullptr so
// callers can walk it.
const char* const sansSerifFamilies[] = {"Arial", "Segoe UI", "Tahoma", "Verdana", "Liberation Sans", "Arimo", "DejaVu Sans", "Noto Sans", nullptr};
static const char* const serifFamilies[] = {"Times New Roman", "Georgia", "Cambria", "Liberation Serif", "Tinos", "DejaVu Serif", "Noto Serif", nullptr};
static const char* const monospaceFamilies[] = {"Courier New", "Consolas", "Lucida Console", "Liberation Mono", "Cousine", "DejaVu Sans Mono", "Noto Sans Mono", "Noto Mono", nullptr};
static const char* const cursiveFamilies[] = {"Comic Sans MS", "Segoe Script", "Segoe Print", nullptr};
static const char* const fantasyFamilies[] = {"Impact", nullptr};
static const char* const systemUiFamilies[] = {"Segoe UI", nullptr};

std::optional<GenericFamily> genericFamily(std::string_view family)
{
    // Built once; the entries are looked up by whole name in a linear scan, so their order only
    // matters if two names matched the same input.
    static const struct {
        std::string_view name;
        GenericFamily generic;
    } table[] = {
        {"sans-serif", {sansSerifFamilies, nullptr}},
        {"serif", {serifFamilies, nullptr}},
        {"monospace", {monospaceFamilies, nullptr}},
        {"cursive", {cursiveFamilies, sansSerifFamilies}},
        {"fantasy", {fantasyFamilies, sansSerifFamilies}},
        {"system-ui", {systemUiFamilies, sansSerifFamilies}},
        {"ui-sans-serif", {sansSerifFamilies, nullptr}},
        {"ui-serif", {serifFamilies, nullptr}},
        {"ui-monospace", {monospaceFamilies, nullptr}},
        {"-apple-system", {systemUiFamilies, sansSerifFamilies}},
        {"BlinkMacSystemFont", {systemUiFamilies, sansSerifFamilies}}
    };

    for(const auto& entry : table) {
        // E.g. "Fantasy" matches the fantasy entry and gives Impact first, then the sans-serif
        // list if Impact is not installed.
        if(equalsIgnoringCase(entry.name, family)) {
            return entry.generic;
        }
    }

    return std::nullopt;
}

const char* const* substituteFamilies(std::string_view family)
{
    static const std::string_view monospaced[] = {"Mono", "Courier", "Code", "Consol", "Typewriter"};
    static const std::string_view serifs[] = {"Times", "Georgia", "Garamond", "Palatino", "Baskerville", "Cambria", "Constantia", "Bodoni", "Didot", "Book Antiqua"};
    // Monospaced hints are tested before serif ones, so "PT Serif Mono" gets the monospaced list.
    for(auto part : monospaced) {
        if(containsIgnoringCase(family, part)) {
            return monospaceFamilies;
        }
    }

    // "Noto Serif" counts as serif, but "Microsoft Sans Serif" does not, since it also contains
    // "Sans".
    auto serif = containsIgnoringCase(family, "Serif") && !containsIgnoringCase(family, "Sans");
    for(auto part : serifs)
        serif = serif || containsIgnoringCase(family, part);
    if(serif)
        return serifFamilies;
    // Neither test matched, e.g. for "Verdana".
    return nullptr;
}

} // namespace lunasvg
