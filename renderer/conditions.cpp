// Conditional processing: the user's language and the features this renderer draws.
#include "renderer/conditions.h"

#include "renderer/ascii_case.h"
#include "svgparserutils.h"

#include <algorithm>
#include <string>

#ifdef _WIN32
extern "C" __declspec(dllimport) int __stdcall GetUserDefaultLocaleName(wchar_t* name, int size);
#endif

namespace lunasvg {

// The user's language as a language tag: the Windows user locale ("en-US"), or English elsewhere.
static const std::string& userLanguage()
{
    // Built once, on the first call, and kept for the process. Characters are copied up to the
    // first one outside ASCII, so a locale name holding one is cut there. When the locale call
    // fails or yields nothing usable, the tag is "en".
    static const std::string language = [] {
        std::string tag;
#ifdef _WIN32
        wchar_t name[85] = {};
        if(GetUserDefaultLocaleName(name, 85) > 0) {
            for(const wchar_t* c = name; *c && *c < 128; ++c) {
                tag.push_back(static_cast<char>(*c));
            }
        }
#endif
        if(tag.empty())
            tag = "en";
        return tag;
    }();
    return language;
}

bool matchesUserLanguage(std::string_view tags)
{
    std::string_view language(userLanguage());
    // For "en-US" the preferences are "en-US" and "en". For a tag with no '-', find gives npos and
    // substr returns the whole tag, so both entries are the same.
    const std::string_view preferences[] = {language, language.substr(0, language.find('-'))};
    while(!tags.empty()) {
        auto tag = tags.substr(0, tags.find(','));
        // Drops the tag and its comma; the min keeps the last tag, which has no comma after it,
        // from removing past the end.
        tags.remove_prefix(std::min(tag.size() + 1, tags.size()));
        stripLeadingAndTrailingSpaces(tag);
        for(auto preference : preferences) {
            if(equalsIgnoringCase(tag, preference))
                return true;
            // A tag also holds when a preference is its prefix up to a '-': "en-GB" against "en"
            // holds because tag[2] is '-', while "eng" does not.
            if(tag.size() > preference.size() && tag[preference.size()] == '-'
                && equalsIgnoringCase(tag.substr(0, preference.size()), preference)) {
                return true;
            }
        }
    }

    return false;
}

bool isSupportedFeature(std::string_view feature)
{
    static const std::string_view prefixes[] = {
        "http://www.w3.org/TR/SVG11/feature#",
        "http://www.w3.org/Graphics/SVG/feature/1.2/#"
    };

    static const std::string_view features[] = {
        "BasicClip", "BasicGraphicsAttribute", "BasicPaintAttribute", "BasicStructure", "BasicText", "Clip",
        "ConditionalProcessing", "ConditionalProcessingAttribute", "ContainerAttribute", "CoreAttribute",
        "Gradient", "GraphicsAttribute", "Image", "Marker", "Mask", "OpacityAttribute", "PaintAttribute",
        "Pattern", "Shape", "Structure", "Style", "Text", "ViewportAttribute", "XlinkAttribute"
    };

    for(auto prefix : prefixes) {
        // The prefix is compared case-sensitively, and so is the name after it. A string without
        // either prefix gives false.
        if(feature.compare(0, prefix.size(), prefix) == 0) {
            feature.remove_prefix(prefix.size());
            return std::find(std::begin(features), std::end(features), feature) != std::end(features);
        }
    }

    return false;
}

} // namespace lunasvg
