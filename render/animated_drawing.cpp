// A drawing with animations, parsed once and set to any moment of its document time.
#include "render/animated_drawing.h"

#include "render/animation_model.h"
#include "render/animation_schedule.h"
#include "render/source.h"

#include <lunasvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// ---- The scan of the text -------------------------------------------------------------------

using Attributes = std::vector<std::pair<std::string, std::string>>;

const std::string* FindAttribute(const Attributes& attributes, std::string_view name)
{
    for (const auto& attribute : attributes)
        if (attribute.first == name)
            return &attribute.second;
    return nullptr;
}

std::string_view LocalName(std::string_view name)
{
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The five entities and character references; anything else stays as written.
std::string DecodeEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        // An entity runs only to the next ';' no more than ten characters on. A '&' with no such
        // ';' is copied as a plain '&', and the scan goes on at the next character.
        const size_t semicolon = text.find(';', i);
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out.push_back('&');
            continue;
        }
        const std::string_view name = text.substr(i + 1, semicolon - i - 1);
        // Named entities map to their character, and "&#65;" and "&#x41;" both give 65 ('A'). An
        // unknown name, or a reference that does not parse, leaves code at 0 and keeps its text as
        // written.
        unsigned long code = 0;
        if (name == "amp")
            code = '&';
        else if (name == "lt")
            code = '<';
        else if (name == "gt")
            code = '>';
        else if (name == "quot")
            code = '"';
        else if (name == "apos")
            code = '\'';
        else if (name.size() > 1 && name[0] == '#')
            code = name[1] == 'x' ? std::strtoul(std::string(name.substr(2)).c_str(), nullptr, 16)
                                  : std::strtoul(std::string(name.substr(1)).c_str(), nullptr, 10);
        if (code == 0 || code > 0x7f) {
            // Only ASCII matters to the values animations take.
            out.append(text.substr(i, semicolon - i + 1));
        } else {
            out.push_back(static_cast<char>(code));
        }
        // Resumes on the ';' itself, so the loop's ++i steps just past it.
        i = semicolon;
    }
    return out;
}

// Kinds by element: animateColor is scanned as Animate, since only its interpolation as a color
// matters later.
enum class AnimKind { Animate, Set, Transform, Motion };

// An animation element as the text gives it: its entity-decoded attributes, the id of the element
// it animates, and for animateMotion the id its mpath child names.
struct ScannedAnimation {
    AnimKind kind = AnimKind::Animate;
    Attributes attributes;
    // The element it animates, by id.
    std::string target;
    // Filled only by an mpath element nested directly in this animation, holding the id after its
    // '#'.
    std::string mpath;
};

// A style attribute that mentions animation, with the id of its element, given in the text or
// generated by the scan.
struct ScannedInlineStyle {
    std::string id;
    std::string style;
};

// What one pass over the text collects. Any becomes true as soon as an animation element is seen,
// even one later dropped for lacking a target or for the cap, or an animated style attribute
// within the cap.
struct Scan {
    std::vector<ScannedAnimation> animations;
    std::vector<ScannedInlineStyle> inlineStyles;
    // The text of every style element, CDATA sections included, joined in document order.
    std::string styleSheet;
    // Where an id goes into the text, and which.
    std::vector<std::pair<size_t, std::string>> insertions;
    bool any = false;
};

// An element on the scanner's stack. insertAt is the index just after its name, where a generated
// id attribute can be put into the text.
struct OpenElement {
    std::string name;
    std::string id;
    size_t insertAt = 0;
    // Index into Scan::animations when this is an animation element, else -1.
    long animation = -1;
};

// The nesting the scan follows; lunasvg refuses deeper drawings anyway.
constexpr size_t kMaxScanDepth = 512;

// A forgiving scan of the raw markup, run before lunasvg parses it. It follows nesting with a
// stack of open elements, records animation elements and their targets, style attributes that
// animate, and style sheet text. It also asks for ids to be added to elements that animations must
// later find by id. Malformed markup ends or skips a tag instead of failing.
class TextScanner {
public:
    TextScanner(std::string_view text, Scan* scan) : text_(text), scan_(scan) {}

    // Each pass finds the next '<' and dispatches on what follows it, and each branch returns
    // where scanning resumes. Text between tags is only looked at when it lies inside a style
    // element.
    void Run()
    {
        size_t i = 0;
        while (i < text_.size()) {
            const size_t lt = text_.find('<', i);
            if (lt == std::string_view::npos)
                break;
            // Comments and processing instructions are skipped to their closing markers, or to the
            // end of the text when unclosed.
            if (Starts(lt, "<!--")) {
                i = After(lt + 4, "-->");
            } else if (Starts(lt, "<![CDATA[")) {
                const size_t end = text_.find("]]>", lt + 9);
                if (InStyle())
                    scan_->styleSheet.append(text_.substr(lt + 9, end == std::string_view::npos ? end : end - lt - 9));
                i = end == std::string_view::npos ? text_.size() : end + 3;
            } else if (Starts(lt, "<?")) {
                i = After(lt + 2, "?>");
            } else if (Starts(lt, "<!")) {
                // Any other "<!" markup, such as a doctype with an internal subset, ends at the
                // first '>' outside brackets.
                i = SkipDeclaration(lt + 2);
            } else if (Starts(lt, "</")) {
                // An end tag: its name is read, the stack unwinds to it, and scanning resumes
                // after the next '>'.
                size_t j = lt + 2;
                while (j < text_.size() && IsNameChar(text_[j]))
                    ++j;
                Close(text_.substr(lt + 2, j - lt - 2));
                i = After(j, ">");
            } else {
                i = Open(lt + 1);
            }
            // Checked after every tag, so text after the opening tag of a style element is taken
            // as well as text following its nested markup.
            if (InStyle() && i < text_.size()) {
                // The style sheet's text up to the next markup.
                const size_t next = text_.find('<', i);
                // Text outside CDATA has its entities decoded, so "&gt;" in a selector reads as
                // '>'.
                scan_->styleSheet.append(DecodeEntities(
                    text_.substr(i, next == std::string_view::npos ? std::string_view::npos : next - i)));
            }
        }
    }

private:
    // Compares at most prefix.size() characters. Near the end of the text the shorter remainder
    // simply does not match.
    bool Starts(size_t at, std::string_view prefix) const { return text_.compare(at, prefix.size(), prefix) == 0; }

    // Gives the index just after the next occurrence of end at or after from, or the text's end
    // when there is none.
    size_t After(size_t from, std::string_view end) const
    {
        const size_t at = text_.find(end, from);
        return at == std::string_view::npos ? text_.size() : at + end.size();
    }

    // Brackets are counted as depth, so a '>' inside "[...]" does not end the declaration. Left
    // unclosed, it runs to the end of the text.
    size_t SkipDeclaration(size_t i) const
    {
        int brackets = 0;
        for (; i < text_.size(); ++i) {
            if (text_[i] == '[')
                ++brackets;
            else if (text_[i] == ']')
                --brackets;
            else if (text_[i] == '>' && brackets <= 0)
                return i + 1;
        }
        return i;
    }

    // Only the innermost open element counts, so text inside a child of a style element is not
    // taken as sheet text.
    bool InStyle() const { return !stack_.empty() && LocalName(stack_.back().name) == "style"; }

    // Unwinds to the nearest open element of the same name, discarding any left unclosed inside
    // it. An end tag with no match changes nothing. Names compare exactly as written, prefix
    // included.
    void Close(std::string_view name)
    {
        for (size_t k = stack_.size(); k-- > 0;)
            if (stack_[k].name == name) {
                stack_.resize(k);
                return;
            }
    }

    // An element's start tag from after its '<'; where the scan goes on.
    size_t Open(size_t i)
    {
        // Reads the element name. Like every name here, it ends at the first character IsNameChar
        // rejects.
        size_t j = i;
        while (j < text_.size() && IsNameChar(text_[j]))
            ++j;
        // A '<' not followed by a name character, as in "a < b", is passed over, and scanning
        // resumes just after it.
        if (j == i)
            return i;
        OpenElement element;
        element.name.assign(text_.substr(i, j - i));
        // A generated id goes right after the name, so "<g fill=...>" would become "<g id=...
        // fill=...>".
        element.insertAt = j;
        Attributes attributes;
        bool selfClosing = false;
        // Attributes are read up to '>' or the end of the text. A '/' anywhere inside the tag
        // marks it self-closing.
        while (j < text_.size()) {
            while (j < text_.size() && IsXmlSpace(text_[j]))
                ++j;
            if (j >= text_.size())
                break;
            if (text_[j] == '>') {
                ++j;
                break;
            }
            if (text_[j] == '/') {
                selfClosing = true;
                ++j;
                continue;
            }
            const size_t nameStart = j;
            while (j < text_.size() && IsNameChar(text_[j]))
                ++j;
            // A character that cannot start a name, such as a stray quote, is stepped over one at
            // a time.
            if (j == nameStart) {
                ++j;
                continue;
            }
            const std::string_view name = text_.substr(nameStart, j - nameStart);
            while (j < text_.size() && IsXmlSpace(text_[j]))
                ++j;
            // A name with no '=' is dropped. So is one whose value is not quoted, and that value's
            // characters are then read as further names.
            if (j >= text_.size() || text_[j] != '=')
                continue;
            ++j;
            while (j < text_.size() && IsXmlSpace(text_[j]))
                ++j;
            if (j >= text_.size() || (text_[j] != '"' && text_[j] != '\''))
                continue;
            const char quote = text_[j++];
            const size_t end = text_.find(quote, j);
            // An unclosed quote leaves nothing more to scan: the remaining text is consumed and
            // this element is never recorded.
            if (end == std::string_view::npos)
                return text_.size();
            attributes.emplace_back(std::string(name), DecodeEntities(text_.substr(j, end - j)));
            j = end + 1;
        }
        if (const std::string* id = FindAttribute(attributes, "id"))
            element.id = *id;
        const std::string_view local = LocalName(element.name);
        AnimKind kind = AnimKind::Animate;
        // animateColor counts as an animation and keeps the Animate kind.
        const bool animation = local == "animate" || local == "animateColor" || local == "set" ||
                               local == "animateTransform" || local == "animateMotion";
        if (local == "set")
            kind = AnimKind::Set;
        else if (local == "animateTransform")
            kind = AnimKind::Transform;
        else if (local == "animateMotion")
            kind = AnimKind::Motion;
        // Every animation element sets any, so the parse below goes on even when none could be
        // bound.
        if (animation) {
            scan_->any = true;
            // Animation elements beyond kMaxAnimations are not recorded, though they are still
            // pushed as plain elements.
            if (scan_->animations.size() < kMaxAnimations) {
                ScannedAnimation scanned;
                scanned.kind = kind;
                // The plain href is preferred to xlink:href. Only a local "#id" of at least one
                // character names a target, so "#" alone or an outside link falls back to the
                // enclosing element.
                const std::string* href = FindAttribute(attributes, "href");
                if (!href)
                    href = FindAttribute(attributes, "xlink:href");
                if (href && href->size() > 1 && (*href)[0] == '#') {
                    scanned.target = href->substr(1);
                } else if (!stack_.empty()) {
                    scanned.target = IdOfParent();
                }
                scanned.attributes = std::move(attributes);
                // An animation with neither a usable href nor an open parent is dropped. Its
                // element.animation then stays -1, so an mpath inside it is ignored.
                if (!scanned.target.empty()) {
                    element.animation = static_cast<long>(scan_->animations.size());
                    scan_->animations.push_back(std::move(scanned));
                }
            }
        } else if (local == "mpath" && !stack_.empty() && stack_.back().animation >= 0) {
            // The mpath must be a direct child of a recorded animation, which is then the element
            // on top of the stack.
            const std::string* href = FindAttribute(attributes, "href");
            if (!href)
                href = FindAttribute(attributes, "xlink:href");
            if (href && href->size() > 1 && (*href)[0] == '#')
                scan_->animations[static_cast<size_t>(stack_.back().animation)].mpath = href->substr(1);
        } else if (const std::string* style = FindAttribute(attributes, "style")) {
            // A style attribute counts when "animation" appears anywhere in it, which also matches
            // animation-name and the like. Its declarations are only read after lunasvg parses the
            // document.
            if (style->find("animation") != std::string::npos && scan_->inlineStyles.size() < kMaxAnimations) {
                scan_->any = true;
                // The element is pushed for a moment so that IdOfParent gives this element itself
                // an id. It is then taken back with that id stored in its copy, so the push below
                // keeps it.
                stack_.push_back(element);
                const std::string id = IdOfParent();
                element = stack_.back();
                stack_.pop_back();
                scan_->inlineStyles.push_back({id, *style});
            }
        }
        // Self-closing elements are never pushed, so they never become a parent. Past
        // kMaxScanDepth, elements are not tracked at all.
        if (!selfClosing && stack_.size() < kMaxScanDepth)
            stack_.push_back(std::move(element));
        return j;
    }

    // The id of the innermost open element, given one in the text when it has none.
    std::string IdOfParent()
    {
        // Generated ids are numbered by how many have been made so far, from 1 up. An element gets
        // at most one, since its stored id is no longer empty afterwards.
        OpenElement& parent = stack_.back();
        if (parent.id.empty()) {
            parent.id = "lumetra-animated-" + std::to_string(scan_->insertions.size() + 1);
            scan_->insertions.emplace_back(parent.insertAt, parent.id);
        }
        return parent.id;
    }

    // text_ views the caller's text, which must outlive the scanner. scan_ receives every result.
    std::string_view text_;
    Scan* scan_;
    std::vector<OpenElement> stack_;
};

// ---- Style sheets ---------------------------------------------------------------------------

struct Declaration {
    // The property is lower-cased. The value is trimmed and has any "!important" and everything
    // after it removed.
    std::string property;
    std::string value;
};

// Splits at ';' only outside parentheses, so a value such as url(data:...;...) stays whole. For
// example, "fill: red; animation: spin 2s !important" gives ("fill", "red") and ("animation",
// "spin 2s").
std::vector<Declaration> ParseDeclarations(std::string_view text)
{
    std::vector<Declaration> declarations;
    for (size_t start = 0; start < text.size();) {
        size_t end = start;
        int depth = 0;
        while (end < text.size() && !(text[end] == ';' && depth == 0)) {
            if (text[end] == '(')
                ++depth;
            else if (text[end] == ')' && depth > 0)
                --depth;
            ++end;
        }
        const std::string_view piece = text.substr(start, end - start);
        // Pieces with no ':' are skipped, empty ones included. The property is the text before the
        // first ':', so the value may itself contain colons.
        const size_t colon = piece.find(':');
        if (colon != std::string_view::npos) {
            std::string_view value = TrimAscii(piece.substr(colon + 1));
            const size_t important = value.find("!important");
            if (important != std::string_view::npos)
                value = TrimAscii(value.substr(0, important));
            Declaration declaration{std::string(TrimAscii(piece.substr(0, colon))), std::string(value)};
            for (char& c : declaration.property)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            declarations.push_back(std::move(declaration));
        }
        start = end + 1;
    }
    return declarations;
}

// One keyframe selector's offset in 0..1, its declarations, and the timing function it sets for
// the stretch from it to the next frame of each property, if any.
struct Keyframe {
    double offset = 0;
    std::vector<Declaration> declarations;
    std::optional<TimingFunction> timing;
};

// A rule kept for its animation properties. selector is the rule's trimmed prelude, handed to
// querySelectorAll as written.
struct StyleRule {
    std::string selector;
    std::vector<Declaration> declarations;
};

struct StyleSheet {
    // Keyframes by trimmed name. A later rule of the same name replaces the frames of an earlier
    // one.
    std::map<std::string, std::vector<Keyframe>> keyframes;
    std::vector<StyleRule> rules;
};

std::string StripComments(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos)
                break;
            i = end + 1;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// The block that opens at text[open] ('{'): its inside, and the index after its '}'.
std::string_view Block(std::string_view text, size_t open, size_t* after)
{
    // Counts braces from the opening one. For "a{b{c}d}e" with open 1, the inside is "b{c}d" and
    // *after is 8. With no matching '}', the block is the rest of the text.
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0) {
            *after = i + 1;
            return text.substr(open + 1, i - open - 1);
        }
    }
    *after = text.size();
    return text.substr(std::min(text.size(), open + 1));
}

// Builds the frames of one @keyframes body. Each block's selectors ("from", "to", "n%") become
// offsets, and invalid or out-of-range selectors are skipped.
void ParseKeyframes(std::string_view name, std::string_view body, StyleSheet* sheet)
{
    std::vector<Keyframe> frames;
    size_t i = 0;
    while (i < body.size()) {
        const size_t open = body.find('{', i);
        if (open == std::string_view::npos)
            break;
        const std::string_view selectors = body.substr(i, open - i);
        size_t after = 0;
        const std::string_view inside = Block(body, open, &after);
        i = after;
        std::vector<Declaration> declarations = ParseDeclarations(inside);
        std::optional<TimingFunction> timing;
        // animation-timing-function inside a keyframe is not a property to animate. It is taken
        // out and kept as that frame's timing, and the last such declaration wins.
        for (auto it = declarations.begin(); it != declarations.end();) {
            if (it->property == "animation-timing-function") {
                timing = ParseTimingFunction(it->value);
                it = declarations.erase(it);
            } else {
                ++it;
            }
        }
        // A list such as "0%, 100%" gives two frames with the same declarations.
        for (const std::string_view selector : SplitCssList(selectors)) {
            double offset = -1;
            if (selector == "from")
                offset = 0;
            else if (selector == "to")
                offset = 1;
            else if (!selector.empty() && selector.back() == '%')
                offset = std::atof(std::string(selector.substr(0, selector.size() - 1)).c_str()) / 100.0;
            // "50%" gives 0.5. "150%" lies outside 0..1, and an unknown word leaves -1, so both
            // are skipped; the negated test also rejects NaN. Frames beyond kMaxAnimationValues
            // are dropped.
            if (!(offset >= 0 && offset <= 1) || frames.size() >= kMaxAnimationValues)
                continue;
            frames.push_back({offset, declarations, timing});
        }
    }
    // The stable sort keeps source order among equal offsets, which TracksOf relies on to let the
    // later frame win.
    std::stable_sort(frames.begin(), frames.end(), [](const Keyframe& a, const Keyframe& b) { return a.offset < b.offset; });
    sheet->keyframes[std::string(TrimAscii(name))] = std::move(frames);
}

// Walks top-level statements. At-rules without a block are skipped, and @keyframes go into
// sheet->keyframes. Other block at-rules are read as nested sheets, up to four levels deep. An
// ordinary rule is kept only when it declares animation or transform-origin/box properties.
void ParseStyleSheet(std::string_view text, StyleSheet* sheet, int depth = 0)
{
    size_t i = 0;
    while (i < text.size()) {
        // Leftover ';' and '}' are skipped, so a stray closing brace does not stop the walk.
        while (i < text.size() && (IsXmlSpace(text[i]) || text[i] == ';' || text[i] == '}'))
            ++i;
        if (i >= text.size())
            break;
        const size_t open = text.find('{', i);
        const size_t semicolon = text.find(';', i);
        // An at-rule whose ';' comes before any '{' has no block, as with @import and @charset.
        if (text[i] == '@' && semicolon != std::string_view::npos && (open == std::string_view::npos || semicolon < open)) {
            i = semicolon + 1;  // @import, @charset
            continue;
        }
        // Text with no further '{' holds no more rules.
        if (open == std::string_view::npos)
            break;
        const std::string_view prelude = TrimAscii(text.substr(i, open - i));
        size_t after = 0;
        const std::string_view inside = Block(text, open, &after);
        i = after;
        if (!prelude.empty() && prelude[0] == '@') {
            const size_t space = prelude.find_first_of(" \t\r\n");
            const std::string_view keyword = prelude.substr(0, space);
            if (keyword == "@keyframes" || keyword == "@-webkit-keyframes" || keyword == "@-moz-keyframes") {
                if (space != std::string_view::npos) {
                    std::string_view name = TrimAscii(prelude.substr(space));
                    // A quoted name loses its first and last characters.
                    if (name.size() >= 2 && (name[0] == '"' || name[0] == '\''))
                        name = name.substr(1, name.size() - 2);
                    // A vendor-prefixed @keyframes is used only while no rule of that name has
                    // been read. The unprefixed form always replaces it.
                    if (keyword == "@keyframes" || !sheet->keyframes.count(std::string(name)))
                        ParseKeyframes(name, inside, sheet);
                }
            } else if (depth < 4) {
                // Rules inside @media or @supports count whatever their condition says. Nesting
                // past four levels is ignored.
                ParseStyleSheet(inside, sheet, depth + 1);  // @media, @supports
            }
            continue;
        }
        std::vector<Declaration> declarations = ParseDeclarations(inside);
        // compare(0, 9, ...) matches every property that begins with "animation", the longhands
        // included.
        const bool animates = std::any_of(declarations.begin(), declarations.end(), [](const Declaration& d) {
            return d.property.compare(0, 9, "animation") == 0 || d.property == "transform-origin" ||
                   d.property == "transform-box";
        });
        if (animates)
            sheet->rules.push_back({std::string(prelude), std::move(declarations)});
    }
}

// ---- The bound model ------------------------------------------------------------------------

// The latest moment a still may show: an hour of document time.
constexpr double kLatestStill = 3600.0;

// A lunasvg element's identity, for maps.
class ElementKey : public lunasvg::Element {
public:
    // Copies the handle only to read node(), whose pointer serves as the element's identity in
    // maps.
    explicit ElementKey(const lunasvg::Element& element) : lunasvg::Element(element) {}
    const void* address() const { return node(); }
};

// The node address of an element: the key under which targets and CSS-animated elements are found.
const void* AddressOf(const lunasvg::Element& element)
{
    return ElementKey(element).address();
}

// One animated attribute of one element.
struct Target {
    // The element whose attribute each seek sets.
    lunasvg::Element element;
    std::string attribute;
    // The attribute's value at load, or empty for a motion target. Every seek starts from it.
    std::string base;
    // The value last written, so an unchanged value is not written again. For a motion target, it
    // is the motion text last put in front of the transform.
    std::string applied;
    // Set by the first write, so an applied value that is empty is told apart from one never
    // written.
    bool appliedOnce = false;
    // The motion of animateMotion, put before the transform.
    bool motion = false;
    // The copies <use> elements made of the element, which take the same values.
    std::vector<lunasvg::Element> copies;
    // A transform that a style sheet or the style attribute gives: it outranks the transform
    // attribute, which SMIL animates, as in browsers (CSS animations still apply).
    bool styledTransform = false;
};

// The <use> elements of the document by the id they name.
using UsesById = std::multimap<std::string, lunasvg::Element>;

// Only href values of the form "#id" are indexed. An id named by several use elements maps to each
// of them.
UsesById UsesOf(const lunasvg::Document& document)
{
    UsesById uses;
    for (const lunasvg::Element& use : document.querySelectorAll("use")) {
        const std::string& href = use.getAttribute("href");
        if (href.size() > 1 && href[0] == '#')
            uses.emplace(href.substr(1), use);
    }
    return uses;
}

// The last child element of an element, or none.
lunasvg::Element LastChildElement(const lunasvg::Element& element)
{
    // Walks the children from the end, skipping text and other non-element nodes. An element with
    // no element children gives an empty handle.
    const lunasvg::NodeList children = element.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (it->isElement())
            return it->toElement();
    return lunasvg::Element();
}

// The copies of an element that <use> elements made of it or of a group or symbol around it: the use
// holds its copy as its last child, and the element lies in the copy where it lies in the original.
std::vector<lunasvg::Element> CopiesOf(const lunasvg::Element& element, const UsesById& uses)
{
    std::vector<lunasvg::Element> copies;
    if (uses.empty())
        return copies;
    // The child index at each step from the element up to the current ancestor, the element's own
    // index first.
    std::vector<size_t> path;
    lunasvg::Element current = element;
    // Climbs at most 32 ancestors and collects at most 64 copies. At each ancestor with an id,
    // every use naming it is followed down its copy along the path in reverse.
    for (int depth = 0; depth < 32 && current; ++depth) {
        const std::string& id = current.getAttribute("id");
        const auto range = id.empty() ? std::make_pair(uses.end(), uses.end()) : uses.equal_range(id);
        for (auto use = range.first; use != range.second && copies.size() < 64; ++use) {
            lunasvg::Element copy = LastChildElement(use->second);
            // Example: an element that is child 2 of a group with id g has path {2}. A use of "#g"
            // holds its copy of g as last child, and that copy's child 2 is taken as the element's
            // copy.
            for (auto step = path.rbegin(); copy && step != path.rend(); ++step) {
                const lunasvg::NodeList nodes = copy.children();
                // A step to a missing or non-element node ends the walk with an empty handle, so
                // nothing is added.
                copy = *step < nodes.size() && nodes[*step].isElement() ? nodes[*step].toElement() : lunasvg::Element();
            }
            // The element itself is never listed as its own copy.
            if (copy && copy != element)
                copies.push_back(copy);
        }
        const lunasvg::Element parent = current.parentElement();
        if (!parent)
            break;
        const lunasvg::NodeList siblings = parent.children();
        size_t index = 0;
        // Indices count every child node, text included, just as the walk down reads them.
        while (index < siblings.size() && siblings[index] != current)
            ++index;
        path.push_back(index);
        current = parent;
    }
    return copies;
}

// Which attributes gave the values: a values list, from and to, from and by, to alone, or by
// alone.
enum class ValueForm { Values, FromTo, FromBy, To, By };

// One SMIL animation ready to sample: its timing, value list, key times and splines, additive and
// accumulate flags, and for motion the flattened path and rotation.
struct SmilAnimation {
    AnimKind kind = AnimKind::Animate;
    // Index into AnimatedDrawingData::targets.
    size_t target = 0;
    AnimTiming timing;
    CalcMode mode = CalcMode::Linear;
    ValueForm form = ValueForm::Values;
    // Every value in one string. values holds (offset, length) pairs into it.
    std::string valuesText;
    std::vector<std::pair<uint32_t, uint32_t>> values;
    // distances is cumulative from 0 at the first value. It is filled only for paced non-motion
    // animations with at least two values. keyPoints is read only for motion.
    std::vector<double> keyTimes, splines, distances, keyPoints;
    bool additive = false;
    bool accumulate = false;
    bool color = false;
    TransformType transformType = TransformType::Translate;
    MotionPath path;
    // animateMotion's rotate: a fixed angle, or along the path (auto, auto-reverse).
    double rotateAngle = 0;
    int rotateAuto = 0;  // 0 fixed, 1 auto, 2 auto-reverse
    // Sync bases still to resolve: begin and end lists as written.
    std::string beginText, endText;
    // The animation element's own id, by which other animations' begin and end lists refer to it.
    std::string id;

    // A view into valuesText, valid while valuesText is unchanged. i must be below values.size().
    std::string_view Value(size_t i) const
    {
        return std::string_view(valuesText).substr(values[i].first, values[i].second);
    }
};

// One property through a keyframes rule: the frames that set it, by offset.
struct KeyframeTrack {
    // Ascending offsets; values and timings run parallel to them.
    std::vector<double> offsets;
    std::vector<std::string> values;
    std::vector<std::optional<TimingFunction>> timings;
};
using KeyframeTracks = std::map<std::string, KeyframeTrack>;

// Regroups frames by property, so a property absent from a frame has no point there. For example,
// 0% {opacity:0; fill:red} and 100% {opacity:1} give opacity at 0 and 1, and fill only at 0.
KeyframeTracks TracksOf(const std::vector<Keyframe>& frames)
{
    KeyframeTracks tracks;
    for (const Keyframe& frame : frames)
        for (const Declaration& d : frame.declarations) {
            KeyframeTrack& track = tracks[d.property];
            // A later frame at the same offset wins.
            if (!track.offsets.empty() && track.offsets.back() == frame.offset) {
                track.values.back() = d.value;
                track.timings.back() = frame.timing;
                continue;
            }
            track.offsets.push_back(frame.offset);
            track.values.push_back(d.value);
            track.timings.push_back(frame.timing);
        }
    return tracks;
}

// One named animation on one element. tracks points into AnimatedDrawingData::keyframes, whose
// std::map nodes keep their address as entries are added. timing and function come from its spec.
struct CssAnimation {
    const KeyframeTracks* tracks = nullptr;
    CssTiming timing;
    TimingFunction function;
    // The properties the keyframes set, with their targets.
    std::vector<std::pair<std::string, size_t>> properties;
};

// Empty items inside the list are kept to hold positions, while trailing empties are dropped: "a;
// ;b;" gives "a", "", "b". Empty text gives no items.
std::vector<std::string_view> SplitList(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator) {
            const std::string_view part = TrimAscii(text.substr(start, i - start));
            if (!part.empty() || i < text.size())
                parts.push_back(part);
            start = i + 1;
        }
    while (!parts.empty() && parts.back().empty())
        parts.pop_back();
    return parts;
}

// Numbers as ParseNumeric reads them from the text, at most max of them.
std::vector<double> ParseNumberList(std::string_view text, size_t max)
{
    const NumericValue parsed = ParseNumeric(text);
    std::vector<double> numbers = parsed.numbers;
    if (numbers.size() > max)
        numbers.resize(max);
    return numbers;
}

} // namespace

// Everything a drawing needs between seeks. targets and order are parallel, one entry per target,
// and smil matches the schedule index for index.
struct AnimatedDrawingData {
    std::unique_ptr<lunasvg::Document> document;
    std::vector<Target> targets;
    std::vector<SmilAnimation> smil;
    std::vector<CssAnimation> css;
    std::unique_ptr<AnimationSchedule> schedule;
    // The document time after which nothing more changes, capped at kLatestStill.
    double still = 0;
    // Per target, the animations in the order they apply: SMIL (index) or CSS (~index).
    std::vector<std::vector<long>> order;
    // The style sheets' keyframes by name, property by property, which the CSS animations point into.
    std::map<std::string, KeyframeTracks> keyframes;
};

namespace {

// Finds or makes the target for an element and attribute, so several animations of one attribute
// share it. A new target records the attribute's value at load as its base and gets an empty order
// list.
size_t TargetFor(AnimatedDrawingData& data, std::map<std::pair<const void*, std::string>, size_t>& index,
                 const lunasvg::Element& element, const std::string& attribute, bool motion = false)
{
    // Motion targets use their own key instead of the attribute name, so an animateMotion and an
    // animateTransform of one element get separate targets.
    const auto key = std::make_pair(AddressOf(element), motion ? std::string("\x01motion") : attribute);
    const auto found = index.find(key);
    if (found != index.end())
        return found->second;
    Target target;
    target.element = element;
    target.attribute = attribute;
    target.motion = motion;
    target.base = motion ? std::string() : element.getAttribute(attribute);
    // Only a transform can be marked as styled, using lunasvg's isStyledAttribute.
    target.styledTransform = !motion && attribute == "transform" && element.isStyledAttribute(attribute);
    data.targets.push_back(std::move(target));
    data.order.emplace_back();
    index.emplace(key, data.targets.size() - 1);
    return data.targets.size() - 1;
}

// A begin or end list: times, and sync bases (id.begin, id.end, with an offset) by the index of
// their animation; events, accessKey, wallclock and indefinite never come.
std::vector<TimeSpec> ParseTimeSpecs(std::string_view text, const std::map<std::string, size_t>& ids, bool isBegin)
{
    std::vector<TimeSpec> specs;
    // An empty begin list means one default spec. An empty end list means none.
    if (TrimAscii(text).empty()) {
        if (isBegin)
            specs.push_back(TimeSpec());
        return specs;
    }
    // For example, "2s; b.end+1s" gives a spec at offset 2 and one based on the end of the
    // animation with id b, plus 1. Items naming an unknown id are skipped, as are items beyond
    // kMaxTimeListEntries.
    for (const std::string_view item : SplitList(text, ';')) {
        if (specs.size() >= kMaxTimeListEntries)
            break;
        TimeSpec spec;
        if (const std::optional<double> offset = ParseClockValue(item)) {
            spec.offset = *offset;
            specs.push_back(spec);
            continue;
        }
        // ".begin" is tried before ".end", each at its last occurrence, so an id with dots in it
        // still works. A dot at index 0 leaves no id and drops the item.
        size_t dot = item.rfind(".begin");
        bool ofBegin = dot != std::string_view::npos;
        if (!ofBegin)
            dot = item.rfind(".end");
        if (dot == std::string_view::npos || dot == 0)
            continue;
        std::string_view rest = TrimAscii(item.substr(dot + (ofBegin ? 6 : 4)));
        if (!rest.empty()) {
            // After the sync base only "+" or "-" with a clock value may follow. Anything else
            // drops the item.
            if (rest[0] != '+' && rest[0] != '-')
                continue;
            const std::optional<double> value = ParseClockValue(rest.substr(1));
            if (!value)
                continue;
            spec.offset = rest[0] == '-' ? -*value : *value;
        }
        const auto found = ids.find(std::string(TrimAscii(item.substr(0, dot))));
        if (found == ids.end())
            continue;
        spec.base = static_cast<long>(found->second);
        spec.ofBegin = ofBegin;
        specs.push_back(spec);
    }
    return specs;
}

// "indefinite" gives kIndefinite. With clock set, the text is read as a clock value, as for
// repeatDur. Otherwise it must be a plain positive finite number, as for repeatCount. An absent
// attribute gives none.
std::optional<double> RepeatValue(const std::string* text, bool clock)
{
    if (!text)
        return std::nullopt;
    const std::string_view value = TrimAscii(*text);
    if (value == "indefinite")
        return kIndefinite;
    if (clock)
        return ParseClockValue(value);
    char* end = nullptr;
    const std::string copy(value);
    const double number = std::strtod(copy.c_str(), &end);
    // "2.5" passes, while "0", "-1", "2x" and "" fail.
    if (end == copy.c_str() || *end != 0 || !(number > 0) || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Turns one scanned animation into a SmilAnimation bound to a target. It returns false when the
// element, attribute name, transform type, values or path are missing, and out is written only on
// success.
bool BuildSmil(const ScannedAnimation& scanned, lunasvg::Document& document, AnimatedDrawingData& data,
               std::map<std::pair<const void*, std::string>, size_t>& targets, SmilAnimation* out)
{
    const lunasvg::Element element = document.getElementById(scanned.target);
    if (!element)
        return false;
    const Attributes& a = scanned.attributes;
    SmilAnimation animation;
    animation.kind = scanned.kind;
    std::string attribute;
    if (scanned.kind == AnimKind::Motion) {
        attribute = "transform";
    } else {
        const std::string* name = FindAttribute(a, "attributeName");
        if (!name || name->empty())
            return false;
        // The name may carry spaces and a namespace prefix: " xlink:href " becomes "href".
        attribute = std::string(LocalName(TrimAscii(*name)));
    }
    if (scanned.kind == AnimKind::Transform) {
        const std::string* type = FindAttribute(a, "type");
        const std::optional<TransformType> parsed = ParseTransformType(type ? *type : std::string());
        if (!parsed)
            return false;
        animation.transformType = *parsed;
    }
    // Color interpolation applies only to animate and set of a color attribute.
    animation.color = scanned.kind != AnimKind::Transform && scanned.kind != AnimKind::Motion && IsColorAttribute(attribute);

    // Timing.
    if (const std::string* dur = FindAttribute(a, "dur")) {
        const std::optional<double> value = ParseClockValue(*dur);
        // A dur that is absent, unparsable or not positive leaves the timing's default.
        if (value && *value > 0)
            animation.timing.dur = *value;
    }
    if (const std::optional<double> count = RepeatValue(FindAttribute(a, "repeatCount"), false))
        animation.timing.repeatCount = *count;
    if (const std::optional<double> repeatDur = RepeatValue(FindAttribute(a, "repeatDur"), true))
        animation.timing.repeatDur = *repeatDur;
    // Only "freeze" freezes. Any other value, "remove" included, leaves the animation unfrozen.
    if (const std::string* fill = FindAttribute(a, "fill"))
        animation.timing.freeze = TrimAscii(*fill) == "freeze";
    const std::string* begin = FindAttribute(a, "begin");
    const std::string* end = FindAttribute(a, "end");
    // Begin and end stay text here. ScheduleOf resolves them once every animation's id is known.
    animation.beginText = begin ? *begin : std::string();
    animation.endText = end ? *end : std::string();
    if (const std::string* id = FindAttribute(a, "id"))
        animation.id = *id;

    // Values.
    const std::string* values = FindAttribute(a, "values");
    const std::string* from = FindAttribute(a, "from");
    const std::string* to = FindAttribute(a, "to");
    const std::string* by = FindAttribute(a, "by");
    std::vector<std::string> list;
    // A set has exactly one value, its to, and is always discrete.
    if (scanned.kind == AnimKind::Set) {
        if (!to)
            return false;
        animation.valuesText = *to;
        animation.values.emplace_back(0, static_cast<uint32_t>(to->size()));
        animation.form = ValueForm::Values;
        animation.mode = CalcMode::Discrete;
    } else if (values) {
        animation.valuesText = *values;
        const std::string_view text(animation.valuesText);
        size_t start = 0;
        // Splits at every ';' into (offset, length) pairs, at most kMaxAnimationValues. "0;10;"
        // gives (0,1), (2,2) and an empty (5,0), which the loop below drops.
        for (size_t i = 0; i <= text.size() && animation.values.size() < kMaxAnimationValues; ++i)
            if (i == text.size() || text[i] == ';') {
                animation.values.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(i - start));
                start = i + 1;
            }
        // A trailing ';' adds no value.
        while (animation.values.size() > 1 && TrimAscii(animation.Value(animation.values.size() - 1)).empty())
            animation.values.pop_back();
        animation.form = ValueForm::Values;
    } else {
        // from, to and by are joined end to end in one string: from "0" and to "10" give "010"
        // with pairs (0,1) and (1,2).
        std::string joined;
        const auto add = [&](const std::string& value) {
            animation.values.emplace_back(static_cast<uint32_t>(joined.size()), static_cast<uint32_t>(value.size()));
            joined += value;
        };
        // Precedence is from and to, then from and by, then to, then by. A from alone is no
        // animation, except for motion, which may run on a path alone.
        if (from && to) {
            add(*from), add(*to);
            animation.form = ValueForm::FromTo;
        } else if (from && by) {
            add(*from), add(*by);
            animation.form = ValueForm::FromBy;
        } else if (to) {
            add(*to);
            animation.form = ValueForm::To;
        } else if (by) {
            add(*by);
            animation.form = ValueForm::By;
        } else if (scanned.kind != AnimKind::Motion) {
            return false;
        }
        animation.valuesText = std::move(joined);
    }
    if (scanned.kind == AnimKind::Motion) {
        const std::string* pathText = FindAttribute(a, "path");
        std::string pathData;
        // The path comes from an mpath child first, then the path attribute, then the values.
        if (!scanned.mpath.empty()) {
            const lunasvg::Element path = document.getElementById(scanned.mpath);
            if (path)
                pathData = path.getAttribute("d");
        } else if (pathText) {
            pathData = *pathText;
        }
        if (pathData.empty()) {
            // A path through the values, or from, to and by.
            std::string through;
            const size_t count = animation.values.size();
            std::vector<std::string> points;
            for (size_t i = 0; i < count; ++i)
                points.emplace_back(animation.Value(i));
            // From-by runs from from to from plus by, while to and by start at "0 0". For example,
            // to "20 0" gives "M 0 0 L 20 0".
            if (animation.form == ValueForm::FromBy && points.size() == 2) {
                const NumericValue f = ParseNumeric(points[0]), b = ParseNumeric(points[1]);
                points[1] = FormatNumeric(AddNumeric(f, b));
            } else if (animation.form == ValueForm::To || animation.form == ValueForm::By) {
                points.insert(points.begin(), "0 0");
            }
            // At most 65536 points go into the path.
            for (size_t i = 0; i < points.size() && i < (1u << 16); ++i)
                through += (i ? " L " : "M ") + points[i];
            pathData = through;
        }
        animation.path = FlattenPath(pathData);
        // A path that flattens to no points makes the animation fail.
        if (animation.path.x.empty())
            return false;
        if (const std::string* keyPoints = FindAttribute(a, "keyPoints"))
            animation.keyPoints = ParseNumberList(*keyPoints, kMaxAnimationValues);
        // "auto" follows the path's direction, and "auto-reverse" turns that by 180. Any other
        // text is read as a fixed angle, and atof gives 0 for text that is not a number.
        if (const std::string* rotate = FindAttribute(a, "rotate")) {
            const std::string_view r = TrimAscii(*rotate);
            if (r == "auto")
                animation.rotateAuto = 1;
            else if (r == "auto-reverse")
                animation.rotateAuto = 2;
            else
                animation.rotateAngle = std::atof(std::string(r).c_str());
        }
        // Motion defaults to paced; calcMode below can still change it.
        animation.mode = CalcMode::Paced;
    }
    // Without any value there is nothing to animate, except motion that runs on a path alone.
    if (animation.values.empty() && scanned.kind != AnimKind::Motion)
        return false;

    // Unknown calcMode values keep the default: linear, or paced for motion.
    if (const std::string* mode = FindAttribute(a, "calcMode")) {
        const std::string_view m = TrimAscii(*mode);
        if (m == "discrete")
            animation.mode = CalcMode::Discrete;
        else if (m == "linear")
            animation.mode = CalcMode::Linear;
        else if (m == "paced")
            animation.mode = CalcMode::Paced;
        else if (m == "spline")
            animation.mode = CalcMode::Spline;
    }
    if (scanned.kind == AnimKind::Set)
        animation.mode = CalcMode::Discrete;
    // keyTimes must give one time per value, or per key point for motion with keyPoints, in
    // non-decreasing order. Otherwise they are all dropped.
    if (const std::string* keyTimes = FindAttribute(a, "keyTimes")) {
        animation.keyTimes = ParseNumberList(*keyTimes, kMaxAnimationValues);
        const size_t count = scanned.kind == AnimKind::Motion && !animation.keyPoints.empty()
                                 ? animation.keyPoints.size()
                                 : animation.values.size();
        if (animation.keyTimes.size() != count || !std::is_sorted(animation.keyTimes.begin(), animation.keyTimes.end()))
            animation.keyTimes.clear();
    }
    if (const std::string* splines = FindAttribute(a, "keySplines"))
        animation.splines = ParseNumberList(*splines, 4 * kMaxAnimationValues);
    if (const std::string* additive = FindAttribute(a, "additive"))
        animation.additive = TrimAscii(*additive) == "sum";
    if (const std::string* accumulate = FindAttribute(a, "accumulate"))
        animation.accumulate = TrimAscii(*accumulate) == "sum";
    // A by-only animation always adds to what lies beneath. A to-only one never does, since it
    // already moves from that value.
    if (animation.form == ValueForm::By)
        animation.additive = true;
    if (animation.form == ValueForm::To)
        animation.additive = false;
    if (scanned.kind == AnimKind::Set)
        animation.accumulate = false;

    // Values that do not mix (visibility, display, keywords) step from one to the next.
    if (scanned.kind == AnimKind::Animate && !animation.color && animation.values.size() >= 2 &&
        animation.mode != CalcMode::Discrete) {
        // Only the first and last values are compared. When the first holds no number, as with
        // "visible" and "hidden", or the two frames differ, the animation steps instead of mixing.
        const NumericValue first = ParseNumeric(animation.Value(0));
        const NumericValue last = ParseNumeric(animation.Value(animation.values.size() - 1));
        if (first.numbers.empty() || first.frame != last.frame)
            animation.mode = CalcMode::Discrete;
    }
    // Paced: the distance from value to value, computed once.
    if (animation.mode == CalcMode::Paced && scanned.kind != AnimKind::Motion && animation.values.size() >= 2) {
        // distances[i] is the sum of the steps from value 0 up to value i.
        animation.distances.reserve(animation.values.size());
        animation.distances.push_back(0);
        for (size_t i = 1; i < animation.values.size(); ++i) {
            double d = 0;
            // A color step is the straight-line distance in r, g and b. A pair that does not parse
            // counts as 0.
            if (animation.color) {
                const std::optional<AnimColor> p = ParseAnimColor(animation.Value(i - 1)),
                                               q = ParseAnimColor(animation.Value(i));
                if (p && q)
                    d = std::sqrt((p->r - q->r) * (p->r - q->r) + (p->g - q->g) * (p->g - q->g) +
                                  (p->b - q->b) * (p->b - q->b));
            } else if (scanned.kind == AnimKind::Transform) {
                const std::vector<double> p = TransformParameters(animation.transformType, animation.Value(i - 1));
                const std::vector<double> q = TransformParameters(animation.transformType, animation.Value(i));
                // Rotate and the skews count one parameter and other types the first two, so a
                // translate from 0,0 to 3,4 is a step of 5.
                const size_t n = animation.transformType == TransformType::Rotate ||
                                         animation.transformType == TransformType::SkewX ||
                                         animation.transformType == TransformType::SkewY
                                     ? 1
                                     : 2;
                for (size_t k = 0; k < n; ++k)
                    d += (q[k] - p[k]) * (q[k] - p[k]);
                d = std::sqrt(d);
            } else {
                d = NumericDistance(ParseNumeric(animation.Value(i - 1)), ParseNumeric(animation.Value(i)));
            }
            animation.distances.push_back(animation.distances.back() + d);
        }
    }
    // The target is made only after every check has passed, so a rejected animation leaves no
    // target behind.
    animation.target = TargetFor(data, targets, element, attribute, scanned.kind == AnimKind::Motion);
    *out = std::move(animation);
    return true;
}

// The schedule of the animations' intervals, from their begin and end lists.
std::unique_ptr<AnimationSchedule> ScheduleOf(const std::vector<SmilAnimation>& animations)
{
    // A duplicated id resolves to the first animation that has it, since emplace keeps the entry
    // already there.
    std::map<std::string, size_t> ids;
    for (size_t i = 0; i < animations.size(); ++i)
        if (!animations[i].id.empty())
            ids.emplace(animations[i].id, i);
    // One entry per animation in the same order, so schedule index i is smil[i].
    std::vector<ScheduledAnimation> scheduled(animations.size());
    for (size_t i = 0; i < animations.size(); ++i) {
        scheduled[i].begins = ParseTimeSpecs(animations[i].beginText, ids, true);
        scheduled[i].ends = ParseTimeSpecs(animations[i].endText, ids, false);
        // The active duration comes from dur, repeatCount and repeatDur alone. End lists are
        // passed separately.
        scheduled[i].activeDuration = ActiveDuration(animations[i].timing);
    }
    return std::make_unique<AnimationSchedule>(std::move(scheduled));
}

// The value of a SMIL animation at a sample, over the value underneath.
std::string SmilValue(const SmilAnimation& animation, const AnimSample& sample, const std::string& underlying)
{
    // Motion: progress, or the key point it reaches, gives a fraction of the path's length. The
    // result is a translate to that point followed by a rotation.
    if (animation.kind == AnimKind::Motion) {
        double fraction = 0;
        if (!animation.keyPoints.empty()) {
            // keyPoints map progress to a fraction of the length. Paced, which is motion's
            // default, is placed as linear among the key points.
            const ValuePlace place = PlaceAmongValues(sample.progress, animation.keyPoints.size(),
                                                      animation.mode == CalcMode::Paced ? CalcMode::Linear : animation.mode,
                                                      animation.keyTimes, animation.splines, {});
            const double a = animation.keyPoints[place.index];
            const double b = place.index + 1 < animation.keyPoints.size() ? animation.keyPoints[place.index + 1] : a;
            // For example, place index 1 at fraction 0.4 with keyPoints 0;0.5;1 gives 0.5 + 0.5 ×
            // 0.4 = 0.7 of the length.
            fraction = a + (b - a) * place.fraction;
        } else {
            fraction = sample.progress;
        }
        const MotionPoint point = PointAlongPath(animation.path, fraction * animation.path.total());
        double x = point.x, y = point.y;
        // Accumulate shifts each later iteration by the path's last point times the iteration
        // number.
        if (animation.accumulate && sample.iteration > 0) {
            x += animation.path.x.back() * sample.iteration;
            y += animation.path.y.back() * sample.iteration;
        }
        const double angle = animation.rotateAuto == 1 ? point.angle
                             : animation.rotateAuto == 2 ? point.angle + 180
                                                         : animation.rotateAngle;
        NumericValue value;
        value.frame = "translate(##)rotate(#)";
        value.numbers = {x, y, angle};
        return FormatNumeric(value);
    }

    const size_t count = animation.values.size();
    std::string from, to;
    std::vector<std::string> list;
    // The pair of values to mix, by the form of the animation.
    ValuePlace place;
    // To: the pair runs from the underlying value to the to value, and becomes to and to once the
    // place reaches the end. keyTimes are used only when there are exactly two.
    if (animation.form == ValueForm::To) {
        place = PlaceAmongValues(sample.progress, 2, animation.mode == CalcMode::Discrete ? CalcMode::Discrete : CalcMode::Linear,
                                 animation.keyTimes.size() == 2 ? animation.keyTimes : std::vector<double>(),
                                 animation.splines, {});
        to = std::string(animation.Value(0));
        from = place.index >= 1 ? to : underlying;
    } else if (animation.form == ValueForm::By) {
        // By: the value mixes from a zero in the shape of by toward by. Since additive is forced
        // on for this form, the result lands on top of the underlying value.
        place = PlaceAmongValues(sample.progress, 2, animation.mode == CalcMode::Discrete ? CalcMode::Discrete : CalcMode::Linear,
                                 {}, animation.splines, {});
        const std::string by(animation.Value(0));
        to = by;
        const bool atEnd = place.index >= 1;
        if (animation.kind == AnimKind::Transform) {
            from = "0 0 0";
        } else if (animation.color) {
            from = "rgb(0,0,0)";
        } else {
            // The same frame as by with every number set to 0.
            NumericValue zero = ParseNumeric(by);
            std::fill(zero.numbers.begin(), zero.numbers.end(), 0.0);
            from = FormatNumeric(zero);
        }
        if (atEnd)
            from = to;
    } else {
        // Values, from-to and from-by place progress among all values. The last value pairs with
        // itself.
        place = PlaceAmongValues(sample.progress, count, animation.mode, animation.keyTimes, animation.splines,
                                 animation.distances);
        from = std::string(animation.Value(place.index));
        to = place.index + 1 < count ? std::string(animation.Value(place.index + 1)) : from;
        // From-by: to becomes from plus by, component by component for transforms (up to three
        // parameters) and colors (alpha taken from from).
        if (animation.form == ValueForm::FromBy && count == 2) {
            // to = from + by
            if (animation.kind == AnimKind::Transform) {
                std::vector<double> f = TransformParameters(animation.transformType, animation.Value(0));
                const NumericValue b = ParseNumeric(animation.Value(1));
                for (size_t k = 0; k < b.numbers.size() && k < 3; ++k)
                    f[k] += b.numbers[k];
                NumericValue sum;
                sum.frame = "###";
                sum.numbers = f;
                const std::string toText = FormatNumeric(sum);
                // At place index 1, the end, from also takes the sum, so the sum is held.
                from = place.index == 1 ? toText : std::string(animation.Value(0));
                to = toText;
            } else if (animation.color) {
                // If either color fails to parse, from and to stay the two texts as written.
                const std::optional<AnimColor> f = ParseAnimColor(animation.Value(0)), b = ParseAnimColor(animation.Value(1));
                if (f && b) {
                    const std::string toText = FormatAnimColor({f->r + b->r, f->g + b->g, f->b + b->b, f->a});
                    from = place.index == 1 ? toText : std::string(animation.Value(0));
                    to = toText;
                }
            } else {
                const std::string toText = FormatNumeric(AddNumeric(ParseNumeric(animation.Value(0)), ParseNumeric(animation.Value(1))));
                from = place.index == 1 ? toText : std::string(animation.Value(0));
                to = toText;
            }
        }
    }
    if (animation.mode == CalcMode::Discrete && animation.form != ValueForm::Values) {
        // from/to in discrete: the first half from, the rest to.
        place.fraction = 0;
        if (sample.progress >= 0.5)
            from = to;
    }
    // f is the fraction between from and to; the discrete from/to case above has set it to 0.
    const double f = place.fraction;
    const bool accumulate = animation.accumulate && sample.iteration > 0 && animation.form != ValueForm::To;
    // The final value, added once per completed iteration. It is not read when accumulate is off.
    const std::string last = accumulate ? std::string(animation.Value(count - 1)) : std::string();

    std::string value;
    if (animation.kind == AnimKind::Transform) {
        std::vector<double> p = TransformParameters(animation.transformType, from);
        const std::vector<double> q = TransformParameters(animation.transformType, to);
        // All three parameters are mixed linearly by f, whatever the transform type.
        for (size_t k = 0; k < 3; ++k)
            p[k] += (q[k] - p[k]) * f;
        // For example, translate values "0 0;10 0" at fraction 0.5 of iteration 2 give tx = 5 + 10
        // × 2 = 25.
        if (accumulate) {
            const std::vector<double> l = TransformParameters(animation.transformType, last);
            for (size_t k = 0; k < 3; ++k)
                p[k] += l[k] * sample.iteration;
        }
        value = FormatTransform(animation.transformType, p);
        // An additive transform is appended after the underlying transform text with a space. Over
        // an empty underlying value it stands alone.
        if (animation.additive)
            return TrimAscii(underlying).empty() ? value : underlying + " " + value;
        return value;
    }
    if (animation.color) {
        const std::optional<AnimColor> p = ParseAnimColor(from), q = ParseAnimColor(to);
        if (p && q) {
            AnimColor mixed = MixColor(*p, *q, f);
            if (accumulate)
                if (const std::optional<AnimColor> l = ParseAnimColor(last)) {
                    mixed.r += l->r * sample.iteration;
                    mixed.g += l->g * sample.iteration;
                    mixed.b += l->b * sample.iteration;
                }
            // Additive colors add the underlying color's r, g and b. Alpha stays that of the mix.
            if (animation.additive)
                if (const std::optional<AnimColor> u = ParseAnimColor(underlying)) {
                    mixed.r += u->r;
                    mixed.g += u->g;
                    mixed.b += u->b;
                }
            return FormatAnimColor(mixed);
        }
        // Colors that do not parse switch at the halfway point.
        return f < 0.5 ? from : to;
    }
    // Discrete numeric values are shown exactly as written.
    if (animation.mode == CalcMode::Discrete)
        return from;
    NumericValue mixed = MixNumeric(ParseNumeric(from), ParseNumeric(to), f);
    // Accumulation is added first, then an additive result goes on top of the underlying value.
    if (accumulate)
        mixed = AddNumeric(mixed, ParseNumeric(last), sample.iteration);
    if (animation.additive)
        mixed = AddNumeric(ParseNumeric(underlying), mixed);
    return FormatNumeric(mixed);
}

// A CSS value between two keyframes' values of a property.
std::string MixCssValue(const std::string& property, const std::string& a, const std::string& b, double f)
{
    // CSS transform text is turned into SVG syntax before mixing. A value that does not convert is
    // taken as already being in SVG form.
    if (property == "transform") {
        std::optional<std::string> p = CssTransformToSvg(a), q = CssTransformToSvg(b);
        if (!p)
            p = a;  // the underlying attribute, in its own syntax already
        if (!q)
            q = b;
        // When one side is empty, it is replaced by IdentityTransformLike of the other, so both
        // sides have numbers to mix.
        if (p->empty() && !q->empty())
            p = IdentityTransformLike(*q);
        if (q->empty() && !p->empty())
            q = IdentityTransformLike(*p);
        return FormatNumeric(MixNumeric(ParseNumeric(*p), ParseNumeric(*q), f));
    }
    // Color properties mix channel by channel, or switch at the halfway point when either side
    // does not parse.
    if (IsColorAttribute(property)) {
        const std::optional<AnimColor> p = ParseAnimColor(a), q = ParseAnimColor(b);
        if (p && q)
            return FormatAnimColor(MixColor(*p, *q, f));
        return f < 0.5 ? a : b;
    }
    // Other values mix number by number only when both share a frame and hold numbers. Otherwise
    // they switch at the halfway point, so "none" to "5" shows "none" below 0.5.
    const NumericValue p = ParseNumeric(a), q = ParseNumeric(b);
    if (p.numbers.empty() || p.frame != q.frame)
        return f < 0.5 ? a : b;
    return FormatNumeric(MixNumeric(p, q, f));
}

std::string CssValue(const CssAnimation& animation, const std::string& property, const CssSample& sample,
                     const std::string& underlying)
{
    // The keyframes that set the property, with the underlying value at 0 and 1 when they do not.
    const auto found = animation.tracks->find(property);
    if (found == animation.tracks->end())
        return underlying;
    const KeyframeTrack& track = found->second;
    const double p = sample.progress;
    // With frames at 0.25 (A) and 0.75 (B): p 0.5 gives A to B at 0.5, p 0.1 gives underlying to A
    // at 0.4, and p 0.9 gives B to underlying at 0.6.
    const size_t after = static_cast<size_t>(
        std::upper_bound(track.offsets.begin(), track.offsets.end(), p) - track.offsets.begin());
    const bool hasBefore = after > 0, hasAfter = after < track.offsets.size();
    const double a0 = hasBefore ? track.offsets[after - 1] : 0.0;
    const double a1 = hasAfter ? track.offsets[after] : 1.0;
    const std::string& va = hasBefore ? track.values[after - 1] : underlying;
    // After a frame at offset 1, the last value is held instead of mixing back toward the
    // underlying value.
    const std::string& vb = hasAfter ? track.values[after] : (hasBefore && a0 >= 1.0 ? va : underlying);
    // Only true when no frame follows and the one before sits at 1 or later, as at p = 1. The
    // frame's own value is shown.
    if (a1 <= a0)
        return va;
    double local = (p - a0) / (a1 - a0);
    // The easing comes from the frame where the stretch begins, else the animation's own. Before
    // the first frame only the animation's own is used.
    const TimingFunction& function =
        hasBefore && track.timings[after - 1] ? *track.timings[after - 1] : animation.function;
    local = ApplyTimingFunction(function, std::clamp(local, 0.0, 1.0));
    return MixCssValue(property, va, vb, local);
}
// The properties of one element's animations: each animation-* list, by position.
struct CssAnimationProperties {
    // Each is a comma list kept as written. The shorthand is kept whole for SpecsOf.
    std::string names, durations, delays, counts, directions, fills, functions, shorthand;
    bool haveShorthand = false;
    // transform-origin and transform-box, read only by BindFillBoxOrigin.
    std::string origin, box;
};

// Later declarations win, since rules and then style attributes are fed in order. An animation
// shorthand clears the longhands seen before it, while origin and box survive it.
void TakeDeclarations(const std::vector<Declaration>& declarations, CssAnimationProperties* properties)
{
    for (const Declaration& d : declarations) {
        if (d.property == "animation") {
            properties->shorthand = d.value;
            properties->haveShorthand = true;
            properties->names.clear();
            properties->durations.clear();
            properties->delays.clear();
            properties->counts.clear();
            properties->directions.clear();
            properties->fills.clear();
            properties->functions.clear();
        } else if (d.property == "animation-name")
            properties->names = d.value;
        else if (d.property == "animation-duration")
            properties->durations = d.value;
        else if (d.property == "animation-delay")
            properties->delays = d.value;
        else if (d.property == "animation-iteration-count")
            properties->counts = d.value;
        else if (d.property == "animation-direction")
            properties->directions = d.value;
        else if (d.property == "animation-fill-mode")
            properties->fills = d.value;
        else if (d.property == "animation-timing-function")
            properties->functions = d.value;
        else if (d.property == "transform-origin")
            properties->origin = d.value;
        else if (d.property == "transform-box")
            properties->box = d.value;
    }
}

// One entry of an element's animation list: its name, timing and easing, which is ease unless set.
struct CssAnimationSpec {
    std::string name;
    CssTiming timing;
    TimingFunction function = *ParseTimingFunction("ease");
};

// Returns whether the word is a direction keyword; when it is, the direction is set.
bool ApplyDirection(std::string_view word, CssTiming* timing)
{
    if (word == "normal")
        timing->direction = CssTiming::Direction::Normal;
    else if (word == "reverse")
        timing->direction = CssTiming::Direction::Reverse;
    else if (word == "alternate")
        timing->direction = CssTiming::Direction::Alternate;
    else if (word == "alternate-reverse")
        timing->direction = CssTiming::Direction::AlternateReverse;
    else
        return false;
    return true;
}

// forwards and backwards each set only their own side, and only none clears both.
bool ApplyFill(std::string_view word, CssTiming* timing)
{
    if (word == "none")
        timing->fillBackwards = timing->fillForwards = false;
    else if (word == "forwards")
        timing->fillForwards = true;
    else if (word == "backwards")
        timing->fillBackwards = true;
    else if (word == "both")
        timing->fillBackwards = timing->fillForwards = true;
    else
        return false;
    return true;
}

// "infinite" gives kIndefinite. Any non-negative number, fractions included, is taken, while "2x"
// and "-1" are not.
std::optional<double> CssCount(std::string_view word)
{
    if (word == "infinite")
        return kIndefinite;
    char* end = nullptr;
    const std::string copy(word);
    const double value = std::strtod(copy.c_str(), &end);
    if (end == copy.c_str() || *end != 0 || !(value >= 0))
        return std::nullopt;
    return value;
}

// Builds one element's animation list. With a shorthand, each comma item gives one spec. A names
// list then resizes the list to its length, and each other longhand applies to every spec, cycling
// its items.
std::vector<CssAnimationSpec> SpecsOf(const CssAnimationProperties& properties)
{
    std::vector<CssAnimationSpec> specs;
    if (properties.haveShorthand) {
        for (const std::string_view item : SplitCssList(properties.shorthand)) {
            CssAnimationSpec spec;
            int times = 0;
            // Words apart at white space outside parentheses.
            std::vector<std::string_view> words;
            int depth = 0;
            size_t start = 0;
            for (size_t i = 0; i <= item.size(); ++i) {
                if (i == item.size() || ((item[i] == ' ' || item[i] == '\t' || item[i] == '\n') && depth == 0)) {
                    if (i > start)
                        words.push_back(item.substr(start, i - start));
                    start = i + 1;
                } else if (item[i] == '(') {
                    ++depth;
                } else if (item[i] == ')') {
                    --depth;
                }
            }
            // In a shorthand item, the first time is the duration and the second the delay. A time
            // must end in 's' ("1s", "200ms"), so a bare number goes on to be read as an iteration
            // count. "spin 2s ease-in 1s infinite" gives spin, duration 2, delay 1, ease-in and
            // kIndefinite iterations.
            for (const std::string_view word : words) {
                if (const std::optional<double> time = (word.find_first_of("0123456789.") == 0 || word[0] == '-')
                                                           ? ParseClockValue(word)
                                                           : std::nullopt;
                    time && (word.back() == 's')) {
                    (times++ == 0 ? spec.timing.duration : spec.timing.delay) = *time;
                } else if (const std::optional<TimingFunction> function = ParseTimingFunction(word)) {
                    spec.function = *function;
                } else if (const std::optional<double> count = CssCount(word)) {
                    spec.timing.iterations = *count;
                } else if (ApplyDirection(word, &spec.timing) || ApplyFill(word, &spec.timing) || word == "running" ||
                           word == "paused" || word == "initial") {
                } else {
                    // Any word that is not a time, easing, count or keyword becomes the name, and
                    // the last such word wins.
                    spec.name = std::string(word);
                }
            }
            specs.push_back(spec);
        }
    }
    const std::vector<std::string_view> names = SplitCssList(properties.names);
    // A names list decides how many animations there are. With names "a, b, c" and durations "1s,
    // 2s", c gets 1s again.
    if (!properties.names.empty()) {
        specs.resize(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            specs[i].name = std::string(names[i]);
    }
    // An empty longhand leaves the specs as they are. When there are fewer items than specs, the
    // items repeat in turn; extra items are ignored.
    const auto each = [&specs](const std::string& text, auto apply) {
        if (text.empty())
            return;
        const std::vector<std::string_view> items = SplitCssList(text);
        for (size_t i = 0; i < specs.size() && !items.empty(); ++i)
            apply(specs[i], items[i % items.size()]);
    };
    each(properties.durations, [](CssAnimationSpec& s, std::string_view v) {
        if (const std::optional<double> t = ParseClockValue(v))
            s.timing.duration = *t;
    });
    each(properties.delays, [](CssAnimationSpec& s, std::string_view v) {
        if (const std::optional<double> t = ParseClockValue(v))
            s.timing.delay = *t;
    });
    each(properties.counts, [](CssAnimationSpec& s, std::string_view v) {
        if (const std::optional<double> c = CssCount(v))
            s.timing.iterations = *c;
    });
    each(properties.directions, [](CssAnimationSpec& s, std::string_view v) { ApplyDirection(v, &s.timing); });
    each(properties.fills, [](CssAnimationSpec& s, std::string_view v) { ApplyFill(v, &s.timing); });
    each(properties.functions, [](CssAnimationSpec& s, std::string_view v) {
        if (const std::optional<TimingFunction> f = ParseTimingFunction(v))
            s.function = *f;
    });
    return specs;
}

// transform-box: fill-box with a transform-origin: the origin is of the element's own box, found
// here once from the box at rest and set in the user space, so that the animated transform turns
// about the same point all along.
void BindFillBoxOrigin(lunasvg::Element& element, const CssAnimationProperties& properties)
{
    // Only fill-box needs this. Other boxes are left to the library as written.
    if (TrimAscii(properties.box) != "fill-box")
        return;
    const lunasvg::Box box = element.getBoundingBox();
    std::string_view origin = TrimAscii(properties.origin);
    // With no origin, the box's top-left corner is used.
    if (origin.empty())
        origin = "0 0";
    // Keywords and percentages of the box, or lengths.
    std::vector<std::string_view> words;
    for (const std::string_view word : SplitList(origin, ' '))
        if (!word.empty())
            words.push_back(word);
    // The box centre is the default for any axis no word sets.
    double ox = box.x + box.w / 2, oy = box.y + box.h / 2;
    // A word resolves as a keyword, as a percentage of the size, or as a length added to the
    // start.
    const auto resolve = [](std::string_view word, double start, double size, bool* ok) {
        *ok = true;
        if (word == "left" || word == "top")
            return start;
        if (word == "right" || word == "bottom")
            return start + size;
        if (word == "center")
            return start + size / 2;
        const NumericValue n = ParseNumeric(word);
        if (n.numbers.size() != 1) {
            *ok = false;
            return 0.0;
        }
        if (n.frame == "#%")
            return start + size * n.numbers[0] / 100;
        return start + n.numbers[0];
    };
    bool ok = true;
    if (words.size() >= 1) {
        // The first word goes to y only when it is top or bottom, and the second goes to x only
        // when it is left or right. So "bottom left" and "left bottom" agree.
        const bool vertical = words[0] == "top" || words[0] == "bottom";
        if (vertical)
            oy = resolve(words[0], box.y, box.h, &ok);
        else
            ox = resolve(words[0], box.x, box.w, &ok);
    }
    if (ok && words.size() >= 2) {
        const bool horizontal = words[1] == "left" || words[1] == "right";
        if (horizontal)
            ox = resolve(words[1], box.x, box.w, &ok);
        else
            oy = resolve(words[1], box.y, box.h, &ok);
    }
    // Box at 10,20 sized 100 by 50 with origin "25% bottom" gives 10 + 25 = 35 and 20 + 50 = 70. A
    // word that does not resolve leaves the element unchanged.
    if (!ok)
        return;
    // Written with seven significant digits as "x y".
    char origin2[64];
    std::snprintf(origin2, sizeof origin2, "%.7g %.7g", ox, oy);
    element.setAttribute("transform-origin", origin2);
    // The origin found is in the user space: the library must not take it from the box again.
    element.setAttribute("transform-box", "view-box");
}

} // namespace

// The drawing owns all its state through data_, which TakeDocument replaces with fresh empty data.
AnimatedDrawing::AnimatedDrawing() : data_(new AnimatedDrawingData) {}
AnimatedDrawing::~AnimatedDrawing() = default;

// Requires that the document is still held, so not after TakeDocument.
lunasvg::Document& AnimatedDrawing::document() const
{
    return *data_->document;
}

// Counts only the animations that were bound. Scanned elements that were rejected do not count.
size_t AnimatedDrawing::animationCount() const
{
    return data_->smil.size() + data_->css.size();
}

// Hands the document to the caller and resets everything else, so targets holding its elements go
// with the old data.
std::unique_ptr<lunasvg::Document> AnimatedDrawing::TakeDocument()
{
    std::unique_ptr<lunasvg::Document> document = std::move(data_->document);
    data_.reset(new AnimatedDrawingData);
    return document;
}

// Set by ParseAnimatedDrawing and 0 when nothing animates.
double AnimatedDrawing::stillTime() const
{
    return data_->still;
}

// Sets every target to its value at t. Each starts from the attribute's base, then takes each CSS
// animation in effect in list order, then the SMIL ones in effect sorted by begin, each over the
// previous result. Negative, NaN and infinite times count as 0.
void AnimatedDrawing::SeekTo(double t)
{
    AnimatedDrawingData& data = *data_;
    if (!std::isfinite(t) || t < 0)
        t = 0;
    // The schedule is advanced before any interval is read.
    if (data.schedule)
        data.schedule->AdvanceTo(t);
    std::vector<std::string> motion(data.targets.size());
    struct InEffect {
        double begin;
        size_t animation;
        AnimSample sample;
    };
    std::vector<InEffect> smil;
    for (size_t i = 0; i < data.targets.size(); ++i) {
        Target& target = data.targets[i];
        std::string value = target.base;
        // CSS first; then the SMIL animations in effect, the one begun last on top (document
        // order among those begun at the same moment).
        smil.clear();
        // Entries 0 and up are SMIL indices, and negative ones are CSS: -1 is ~0, css[0].
        for (const long entry : data.order[i]) {
            if (entry >= 0) {
                // A transform set by a style outranks SMIL, so every SMIL animation of it is
                // skipped.
                if (target.styledTransform)
                    continue;
                const SmilAnimation& animation = data.smil[static_cast<size_t>(entry)];
                const std::optional<AnimInterval> interval =
                    IntervalAmong(data.schedule->Intervals(static_cast<size_t>(entry)), t);
                const AnimSample sample = SampleInterval(animation.timing, interval, t);
                if (sample.inEffect)
                    smil.push_back({interval->begin, static_cast<size_t>(entry), sample});
            } else {
                const CssAnimation& animation = data.css[static_cast<size_t>(~entry)];
                const CssSample sample = SampleCssTiming(animation.timing, t);
                if (sample.inEffect)
                    value = CssValue(animation, target.attribute, sample, value);
            }
        }
        // The stable sort keeps document order among equal begins, so the later element lands on
        // top.
        std::stable_sort(smil.begin(), smil.end(),
                         [](const InEffect& a, const InEffect& b) { return a.begin < b.begin; });
        for (const InEffect& effect : smil)
            value = SmilValue(data.smil[effect.animation], effect.sample, value);
        // Motion values wait until every other target, the transform included, has been written.
        if (target.motion) {
            motion[i] = value;
            continue;
        }
        // Unchanged values are not written again, neither to the element nor to its copies.
        if (target.appliedOnce && value == target.applied)
            continue;
        target.element.setAttribute(target.attribute, value);
        for (lunasvg::Element& copy : target.copies)
            copy.setAttribute(target.attribute, value);
        target.applied = std::move(value);
        target.appliedOnce = true;
    }
    // The motion goes before the element's transform, animated or not.
    for (size_t i = 0; i < data.targets.size(); ++i) {
        if (!data.targets[i].motion)
            continue;
        Target& target = data.targets[i];
        const std::string& moved = motion[i];
        // The motion goes onto each copy and onto the element itself.
        std::vector<lunasvg::Element> elements = target.copies;
        elements.push_back(target.element);
        for (lunasvg::Element& element : elements) {
            std::string transform = element.getAttribute("transform");
            // The transform as last set by this, without the motion before it.
            if (target.appliedOnce && transform.compare(0, target.applied.size(), target.applied) == 0)
                transform = transform.substr(target.applied.size());
            // If the attribute reads the motion last put in front followed by scale(2), only
            // scale(2) is kept before the new motion is prefixed. Without that, motions would pile
            // up from seek to seek.
            element.setAttribute("transform", moved + transform);
        }
        target.applied = moved;
        target.appliedOnce = true;
    }
}

// Scans the text and parses it with lunasvg, after inserting any generated ids. It binds SMIL
// animations to targets and schedules them, reads style sheets and animated style attributes into
// CSS animations, links use copies, fixes the order of application and works out the still time.
// It returns null only when the document does not parse.
std::unique_ptr<AnimatedDrawing> ParseAnimatedDrawing(const uint8_t* bytes, uint32_t size)
{
    // The BOM is skipped for the scan. Unedited input goes to ParseSource whole, while edited text
    // is rebuilt from the text after the BOM.
    const uint32_t skip = Utf8BomLength(bytes, size);
    const std::string_view text(reinterpret_cast<const char*>(bytes) + skip, size - skip);
    Scan scan;
    TextScanner(text, &scan).Run();

    std::unique_ptr<AnimatedDrawing> drawing(new AnimatedDrawing);
    AnimatedDrawingData& data = *drawing->data_;
    if (scan.insertions.empty()) {
        data.document = ParseSource(bytes, size);
    } else {
        std::string edited;
        edited.reserve(text.size() + scan.insertions.size() * 32);
        size_t at = 0;
        // Insertions are sorted by position so the text is copied once, in order.
        std::stable_sort(scan.insertions.begin(), scan.insertions.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& insertion : scan.insertions) {
            edited.append(text.substr(at, insertion.first - at));
            // Each id lands right after its element's name, so "<g fill=...>" becomes "<g id=...
            // fill=...>".
            edited += " id=\"" + insertion.second + "\"";
            at = insertion.first;
        }
        edited.append(text.substr(at));
        data.document = ParseSource(reinterpret_cast<const uint8_t*>(edited.data()), static_cast<uint32_t>(edited.size()));
    }
    if (!data.document)
        return nullptr;
    // With no animation element, no animated style attribute and no "keyframes" text, the drawing
    // comes back with no animations, no schedule and a still time of 0.
    if (!scan.any && scan.styleSheet.find("keyframes") == std::string::npos)
        return drawing;

    lunasvg::Document& document = *data.document;
    std::map<std::pair<const void*, std::string>, size_t> targets;
    // Built in document order, so SMIL index order is document order, which SeekTo uses to break
    // ties.
    for (const ScannedAnimation& scanned : scan.animations) {
        SmilAnimation animation;
        if (BuildSmil(scanned, document, data, targets, &animation))
            data.smil.push_back(std::move(animation));
    }
    data.schedule = ScheduleOf(data.smil);

    // CSS: the rules that name animations, then the style attributes, over the elements they match.
    StyleSheet sheet;
    // Keyframes are regrouped into tracks and the sheet's copies are dropped. CssAnimation::tracks
    // will point into data.keyframes.
    ParseStyleSheet(StripComments(scan.styleSheet), &sheet);
    for (const auto& keyframes : sheet.keyframes)
        data.keyframes.emplace(keyframes.first, TracksOf(keyframes.second));
    sheet.keyframes.clear();
    // Each element's collected animation properties, keyed by node address. animatedOrder records
    // the order in which elements were first met, which fixes the order of CSS animations.
    std::map<const void*, std::pair<lunasvg::Element, CssAnimationProperties>> animated;
    std::vector<const void*> animatedOrder;
    const auto take = [&](const lunasvg::Element& element, const std::vector<Declaration>& declarations) {
        const void* key = AddressOf(element);
        auto found = animated.find(key);
        if (found == animated.end()) {
            found = animated.emplace(key, std::make_pair(element, CssAnimationProperties())).first;
            animatedOrder.push_back(key);
        }
        TakeDeclarations(declarations, &found->second.second);
    };
    // Without keyframes no rule or style can animate, so no matching is done.
    if (!data.keyframes.empty()) {
        for (const StyleRule& rule : sheet.rules) {
            // Matching stops once kMaxAnimations elements have been collected.
            if (animated.size() >= kMaxAnimations)
                break;
            lunasvg::ElementList elements;
            // A selector lunasvg cannot handle throws, and only that rule is skipped.
            try {
                elements = document.querySelectorAll(rule.selector);
            } catch (...) {
                continue;
            }
            for (const lunasvg::Element& element : elements)
                take(element, rule.declarations);
        }
        // Style attributes come after every rule, so their declarations override the sheet's for
        // the same element.
        for (const ScannedInlineStyle& style : scan.inlineStyles)
            if (const lunasvg::Element element = document.getElementById(style.id))
                take(element, ParseDeclarations(style.style));
    }
    for (const void* key : animatedOrder) {
        auto& entry = animated[key];
        lunasvg::Element element = entry.first;
        bool any = false;
        for (const CssAnimationSpec& spec : SpecsOf(entry.second)) {
            const auto frames = data.keyframes.find(spec.name);
            // Names without keyframes, or with empty ones, give no animation. At most
            // kMaxAnimations CSS animations are made in all.
            if (frames == data.keyframes.end() || frames->second.empty() || data.css.size() >= kMaxAnimations)
                continue;
            CssAnimation animation;
            animation.tracks = &frames->second;
            animation.timing = spec.timing;
            animation.function = spec.function;
            // Each property of the keyframes becomes a target on this element, shared with any
            // SMIL animation of the same attribute.
            for (const auto& track : frames->second)
                animation.properties.emplace_back(track.first, TargetFor(data, targets, element, track.first));
            data.css.push_back(std::move(animation));
            any = true;
        }
        // The fill-box origin is bound only when the element got at least one animation.
        if (any)
            BindFillBoxOrigin(element, entry.second);
    }
    // Copies made by <use> take the values of their originals.
    const UsesById uses = UsesOf(document);
    // Done after every target exists, so targets made for CSS get their copies too.
    for (Target& target : data.targets)
        target.copies = CopiesOf(target.element, uses);

    // The order in which values apply to each target: CSS first, then SMIL in document order.
    for (size_t i = 0; i < data.css.size(); ++i)
        for (const auto& property : data.css[i].properties)
            data.order[property.second].push_back(~static_cast<long>(i));
    // SMIL entries follow every CSS one for each target, as SeekTo expects.
    for (size_t i = 0; i < data.smil.size(); ++i)
        data.order[data.smil[i].target].push_back(static_cast<long>(i));

    // The still: once everything that ends has ended.
    double still = 0;
    // The schedule worked out for the first hour: an animation that has ended by then for good
    // counts with its last end; one that runs on or keeps being begun again does not.
    data.schedule->AdvanceTo(kLatestStill);
    // The schedule is advanced to an hour of document time before asking which animations are
    // done.
    const std::vector<bool> finished = data.schedule->FinishedForGood();
    for (size_t i = 0; i < data.smil.size(); ++i) {
        const std::vector<AnimInterval>& intervals = data.schedule->Intervals(i);
        // An animation counts only with at least one interval, when finished for good and with a
        // finite last end.
        if (!intervals.empty() && finished[i] && std::isfinite(intervals.back().end))
            still = std::max(still, intervals.back().end);
    }
    for (const CssAnimation& animation : data.css) {
        // For example, delay 1, duration 2 and 3 iterations end at 7. An end that is not finite is
        // left out.
        const double end = animation.timing.delay + animation.timing.duration * animation.timing.iterations;
        if (std::isfinite(end))
            still = std::max(still, end);
    }
    // The still never goes past an hour of document time, and stays 0 when nothing ends.
    data.still = std::min(still, kLatestStill);
    return drawing;
}
