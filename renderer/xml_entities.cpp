#include "renderer/xml_entities.h"

#include <algorithm>
#include <map>

namespace lunasvg {

namespace {

constexpr int kMaxEntityDepth = 8;
constexpr size_t kMaxExtraBytes = 1u << 20;
// As much as a drawing's own text may be: expanded, it costs no more than the largest drawing.
constexpr size_t kMaxExpandedBytes = 32u << 20;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

void skipSpaces(std::string_view& text)
{
    while(!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
}

std::string_view readName(std::string_view& text)
{
    size_t length = 0;
    while(length < text.size() && isNameChar(text[length]))
        ++length;
    auto name = text.substr(0, length);
    text.remove_prefix(length);
    return name;
}

using Entities = std::map<std::string_view, std::string_view, std::less<>>;

// The general entities with literal values of the internal subset (between '[' and ']'); parameter
// entities and external ones are passed over. The first declaration of a name holds, as in XML.
void readEntities(std::string_view subset, Entities& entities)
{
    for(auto start = subset.find("<!ENTITY"); start != std::string_view::npos; start = subset.find("<!ENTITY")) {
        subset.remove_prefix(start + 8);
        skipSpaces(subset);
        if(!subset.empty() && subset.front() == '%')
            continue;
        auto name = readName(subset);
        skipSpaces(subset);
        if(name.empty() || subset.empty() || (subset.front() != '"' && subset.front() != '\''))
            continue;
        const char quote = subset.front();
        subset.remove_prefix(1);
        auto end = subset.find(quote);
        if(end == std::string_view::npos)
            return;
        entities.emplace(name, subset.substr(0, end));
        subset.remove_prefix(end + 1);
    }
}

bool isPredefined(std::string_view name)
{
    return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}

// Appends text with the references to declared entities expanded; false past the bounds. Every
// reference expanded costs a unit of work too, so that entities of empty values cannot take time
// without bound either.
bool expand(std::string_view text, const Entities& entities, int depth, size_t limit, size_t& work, std::string& out)
{
    while(!text.empty()) {
        auto amp = text.find('&');
        out.append(text.substr(0, amp));
        if(out.size() > limit)
            return false;
        if(amp == std::string_view::npos)
            break;
        text.remove_prefix(amp + 1);
        auto rest = text;
        auto name = readName(rest);
        auto entity = entities.end();
        if(!name.empty() && !rest.empty() && rest.front() == ';' && !isPredefined(name))
            entity = entities.find(name);
        if(entity == entities.end()) {
            out.push_back('&');
            continue;
        }

        if(depth >= kMaxEntityDepth || ++work > limit || !expand(entity->second, entities, depth + 1, limit, work, out))
            return false;
        text = rest.substr(1);
    }

    return true;
}

} // namespace

bool expandDeclaredEntities(std::string_view text, std::string& expanded)
{
    // The DOCTYPE comes before the first element: only the prolog is searched for it.
    auto doctype = text.find("<!DOCTYPE");
    auto firstElement = text.find('<');
    while(firstElement != std::string_view::npos && firstElement + 1 < text.size()
          && (text[firstElement + 1] == '?' || text[firstElement + 1] == '!') && firstElement != doctype) {
        firstElement = text.find('<', firstElement + 1);
    }

    if(doctype == std::string_view::npos || doctype != firstElement)
        return false;
    auto open = text.find_first_of("[>", doctype);
    if(open == std::string_view::npos || text[open] != '[')
        return false;
    auto close = text.find("]", open);
    if(close == std::string_view::npos)
        return false;
    auto end = text.find('>', close);
    if(end == std::string_view::npos)
        return false;
    Entities entities;
    readEntities(text.substr(open + 1, close - open - 1), entities);
    if(entities.empty())
        return false;
    const size_t limit = std::min(text.size() * 2 + kMaxExtraBytes, std::max(text.size(), kMaxExpandedBytes));
    expanded.clear();
    expanded.append(text.substr(0, end + 1));
    size_t work = 0;
    if(!expand(text.substr(end + 1), entities, 0, limit, work, expanded) || expanded.size() > limit) {
        expanded.clear();
        return false;
    }

    return true;
}

} // namespace lunasvg
