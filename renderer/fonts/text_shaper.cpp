#include "renderer/fonts/text_shaper.h"

#include "renderer/fonts/text_bidi.h"

#include <hb.h>
#include <hb-ot.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

// A variable font is drawn at the axis values asked for: its instances are made on first use and
// kept with the face, up to a number; past it an instance is made for each text and let go after.
constexpr size_t kMaxInstances = 64;
// The axes of a face that are read; a font with more draws the rest at their defaults.
constexpr unsigned int kMaxAxes = 32;

struct Instance {
    std::vector<float> coords;
    hb_font_t* font;
};

struct text_shaper {
    hb_blob_t* blob;
    hb_face_t* face;
    hb_font_t* font;
    float upem;
    std::vector<hb_ot_var_axis_info_t> axes;
    std::mutex mutex;
    std::vector<Instance> instances;
};

namespace {

// The most characters shaped in one piece: HarfBuzz's buffer grows with what it is given, and a
// longer run is shaped in pieces of this length (a ligature or a join across the cut is lost,
// nothing else).
constexpr int kMaxShapedRun = 4096;

std::atomic<text_fallback_func_t> fallback{nullptr};

// The value of each axis of a face for the options: its default, then what font-weight,
// font-style and the font size set (wght; ital for italic, slnt -14 for oblique; opsz), then
// font-variation-settings, the
// last setting of an axis winning; each clamped to the axis's range. False when every axis stays
// at its default.
bool axisValues(const text_shaper_t* shaper, const text_options_t* options, std::vector<float>& coords)
{
    bool varied = false;
    const int count = std::min(options->variation_count, TEXT_MAX_VARIATIONS);
    coords.clear();
    for(const auto& axis : shaper->axes) {
        auto value = axis.default_value;
        if(axis.tag == HB_TAG('w', 'g', 'h', 't') && options->weight > 0)
            value = static_cast<float>(options->weight);
        if(axis.tag == HB_TAG('i', 't', 'a', 'l') && options->slant == PLUTOVG_FONT_SLANT_ITALIC)
            value = 1.f;
        if(axis.tag == HB_TAG('s', 'l', 'n', 't') && options->slant == PLUTOVG_FONT_SLANT_OBLIQUE)
            value = -14.f;
        // Optical size follows the font size, as font-optical-sizing: auto has it.
        if(axis.tag == HB_TAG('o', 'p', 's', 'z') && options->size > 0.f)
            value = options->size;
        for(int i = 0; i < count; ++i) {
            if(options->variations[i].tag == axis.tag && std::isfinite(options->variations[i].value))
                value = options->variations[i].value;
        }

        value = std::clamp(value, axis.min_value, axis.max_value);
        varied = varied || value != axis.default_value;
        coords.push_back(value);
    }

    return varied;
}

hb_font_t* makeInstance(const text_shaper_t* shaper, const std::vector<float>& coords)
{
    auto font = hb_font_create(shaper->face);
    hb_font_set_var_coords_design(font, coords.data(), static_cast<unsigned int>(coords.size()));
    hb_font_make_immutable(font);
    return font;
}

// The instance of a shaper's face for the options, with a reference the caller gives back with
// hb_font_destroy; the face's own font when no axis moves from its default.
hb_font_t* instanceFor(const text_shaper_t* constShaper, const text_options_t* options)
{
    auto shaper = const_cast<text_shaper_t*>(constShaper);
    std::vector<float> coords;
    if(shaper->axes.empty() || !axisValues(shaper, options, coords))
        return hb_font_reference(shaper->font);
    {
        std::lock_guard<std::mutex> lock(shaper->mutex);
        for(const auto& instance : shaper->instances) {
            if(instance.coords == coords)
                return hb_font_reference(instance.font);
        }
    }

    auto font = makeInstance(shaper, coords);
    std::lock_guard<std::mutex> lock(shaper->mutex);
    for(const auto& instance : shaper->instances) {
        if(instance.coords == coords) {
            hb_font_destroy(font);
            return hb_font_reference(instance.font);
        }
    }

    if(shaper->instances.size() < kMaxInstances)
        shaper->instances.push_back(Instance{std::move(coords), hb_font_reference(font)});
    return font;
}

struct FontReference {
    hb_font_t* font;
    ~FontReference() { hb_font_destroy(font); }
};

// The features that the options turn on or off over the font's defaults; returns their count.
unsigned int featuresFor(const text_options_t* options, hb_feature_t (&features)[2])
{
    unsigned int count = 0;
    if(!options->kerning)
        features[count++] = hb_feature_t{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    if(options->small_caps)
        features[count++] = hb_feature_t{HB_TAG('s', 'm', 'c', 'p'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    return count;
}

// One HarfBuzz buffer for all the runs of a layout, cleared for each: shaping allocates nothing
// once it has grown. (Not one a thread: a thread_local object with a destructor is not safe when
// MinGW's threads end.)
struct Buffer {
    hb_buffer_t* buffer = hb_buffer_create();
    ~Buffer() { hb_buffer_destroy(buffer); }
    hb_buffer_t* cleared()
    {
        hb_buffer_clear_contents(buffer);
        return buffer;
    }
};

bool isMark(hb_unicode_general_category_t category)
{
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK || category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK
        || category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK || category == HB_UNICODE_GENERAL_CATEGORY_FORMAT;
}

// A piece of a line that one face draws in one direction, in logical order.
struct Segment {
    int start;
    int end;
    uint8_t level;
    plutovg_font_face_t* face;
};

plutovg_font_face_t* faceFor(plutovg_font_face_t* face, uint32_t codepoint, int weight, plutovg_font_slant_t slant)
{
    if(text_shaper_has_glyph(plutovg_font_face_get_shaper(face), codepoint))
        return face;
    if(auto func = fallback.load(std::memory_order_acquire)) {
        if(auto other = func(codepoint, face, weight, slant); other && plutovg_font_face_get_shaper(other))
            return other;
    }

    return face;
}

} // namespace

extern "C" {

text_shaper_t* text_shaper_create(const void* data, unsigned int length, int index)
{
    auto blob = hb_blob_create(static_cast<const char*>(data), length, HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    auto face = hb_face_create(blob, index < 0 ? 0 : static_cast<unsigned int>(index));
    const auto upem = hb_face_get_upem(face);
    if(face == hb_face_get_empty() || upem == 0) {
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        return nullptr;
    }

    hb_face_make_immutable(face);
    auto font = hb_font_create(face);
    hb_font_make_immutable(font);
    auto shaper = new text_shaper{blob, face, font, static_cast<float>(upem), {}, {}, {}};
    hb_ot_var_axis_info_t axes[kMaxAxes];
    unsigned int count = kMaxAxes;
    hb_ot_var_get_axis_infos(face, 0, &count, axes);
    for(unsigned int i = 0; i < count; ++i) {
        if(axes[i].min_value <= axes[i].default_value && axes[i].default_value <= axes[i].max_value && axes[i].min_value < axes[i].max_value)
            shaper->axes.push_back(axes[i]);
    }

    return shaper;
}

void text_shaper_destroy(text_shaper_t* shaper)
{
    if(!shaper)
        return;
    for(auto& instance : shaper->instances)
        hb_font_destroy(instance.font);
    hb_font_destroy(shaper->font);
    hb_face_destroy(shaper->face);
    hb_blob_destroy(shaper->blob);
    delete shaper;
}

bool text_shaper_has_glyph(const text_shaper_t* shaper, uint32_t codepoint)
{
    hb_codepoint_t glyph = 0;
    return shaper && hb_font_get_nominal_glyph(shaper->font, codepoint, &glyph) && glyph != 0;
}

namespace {

float shape(Buffer& buffers, const text_shaper_t* shaper, plutovg_font_face_t* face, const text_options_t* options, const uint32_t* text, int length, int start, int end, bool rtl, float pen_x, text_glyph_func_t func, void* closure)
{
    if(!shaper || start < 0 || end > length || start >= end)
        return 0.f;
    const auto scale = options->size / shaper->upem;
    const FontReference instance{instanceFor(shaper, options)};
    auto font = instance.font;
    auto advance = 0.f;
    // A run longer than a shaped piece is cut; in right-to-left order the last piece comes first.
    const int pieces = (end - start + kMaxShapedRun - 1) / kMaxShapedRun;
    for(int p = 0; p < pieces; ++p) {
        const int piece = rtl ? pieces - 1 - p : p;
        const int pieceStart = start + piece * kMaxShapedRun;
        const int pieceEnd = std::min(end, pieceStart + kMaxShapedRun);
        auto buffer = buffers.cleared();
        hb_buffer_add_utf32(buffer, text, length, pieceStart, pieceEnd - pieceStart);
        hb_buffer_set_direction(buffer, options->vertical ? HB_DIRECTION_TTB : rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_feature_t features[2];
        const auto featureCount = featuresFor(options, features);
        hb_shape(font, buffer, features, featureCount);
        unsigned int count = 0;
        auto infos = hb_buffer_get_glyph_infos(buffer, &count);
        auto positions = hb_buffer_get_glyph_positions(buffer, &count);
        // Top to bottom, HarfBuzz puts each glyph's vertical origin, the middle of its top, at the
        // pen; its offsets and advances run up, the layout's down.
        const bool vertical = options->vertical;
        for(unsigned int i = 0; i < count; ++i) {
            if(func) {
                text_glyph_t glyph;
                glyph.face = face;
                glyph.instance = font;
                glyph.index = infos[i].codepoint;
                glyph.x = (vertical ? 0.f : pen_x + advance) + positions[i].x_offset * scale;
                glyph.y = (vertical ? pen_x + advance : 0.f) - positions[i].y_offset * scale;
                func(closure, &glyph);
            }

            advance += vertical ? -positions[i].y_advance * scale : positions[i].x_advance * scale;
        }
    }

    return advance;
}

} // namespace

float text_shaper_shape(const text_shaper_t* shaper, plutovg_font_face_t* face, const text_options_t* options, const uint32_t* text, int length, int start, int end, bool rtl, float pen_x, text_glyph_func_t func, void* closure)
{
    Buffer buffer;
    return shape(buffer, shaper, face, options, text, length, start, end, rtl, pen_x, func, closure);
}

void text_set_fallback(text_fallback_func_t func)
{
    fallback.store(func, std::memory_order_release);
}

float text_layout(plutovg_font_face_t* face, const text_options_t* options, const uint32_t* text, int length, text_glyph_func_t func, void* closure)
{
    if(!face || length <= 0 || !plutovg_font_face_get_shaper(face))
        return 0.f;
    std::vector<uint8_t> levels(length);
    if(options->vertical) {
        // Upright text runs top to bottom in the order of its characters.
        std::fill(levels.begin(), levels.end(), 0);
    } else if(options->override) {
        std::fill(levels.begin(), levels.end(), options->rtl ? 1 : 0);
    } else {
        text_bidi_levels(text, length, options->rtl ? 1 : 0, levels.data());
    }

    // Pieces of one level and one face, a mark or a joiner keeping the face of what it follows.
    auto unicode = hb_unicode_funcs_get_default();
    std::vector<Segment> segments;
    plutovg_font_face_t* previousFace = nullptr;
    for(int i = 0; i < length; ++i) {
        auto current = face;
        if(previousFace && isMark(hb_unicode_general_category(unicode, text[i]))) {
            current = previousFace;
        } else {
            current = faceFor(face, text[i], options->weight, options->slant);
        }

        if(segments.empty() || segments.back().face != current || segments.back().level != levels[i]) {
            segments.push_back(Segment{i, i + 1, levels[i], current});
        } else {
            segments.back().end = i + 1;
        }

        previousFace = current;
    }

    // Visual order: from the highest level down to the lowest odd one, each sequence of segments
    // at that level or above is reversed.
    uint8_t highest = 0;
    uint8_t lowestOdd = 255;
    for(const auto& segment : segments) {
        highest = std::max(highest, segment.level);
        if(segment.level & 1)
            lowestOdd = std::min(lowestOdd, segment.level);
    }

    for(int level = highest; level >= lowestOdd && level > 0; --level) {
        for(size_t i = 0; i < segments.size();) {
            if(segments[i].level < level) {
                ++i;
                continue;
            }

            auto j = i;
            while(j < segments.size() && segments[j].level >= level)
                ++j;
            std::reverse(segments.begin() + i, segments.begin() + j);
            i = j;
        }
    }

    Buffer buffer;
    auto advance = 0.f;
    for(const auto& segment : segments) {
        advance += shape(buffer, plutovg_font_face_get_shaper(segment.face), segment.face, options, text, length, segment.start,
                         segment.end, segment.level & 1, advance, func, closure);
    }

    return advance;
}

float text_kerning(plutovg_font_face_t* face, float size, uint32_t left, uint32_t right)
{
    if(!face || !plutovg_font_face_get_shaper(face))
        return 0.f;
    const uint32_t pair[2] = {left, right};
    text_options_t options{size, true, false, 0, PLUTOVG_FONT_SLANT_NORMAL, nullptr, 0, false, false, false};
    const auto kerned = text_layout(face, &options, pair, 2, nullptr, nullptr);
    options.kerning = false;
    return kerned - text_layout(face, &options, pair, 2, nullptr, nullptr);
}

namespace {

// Where HarfBuzz's outline goes: font units scaled by sx and sy (sy < 0 turns y downwards) from
// the origin x, y.
struct DrawTarget {
    plutovg_path_t* path;
    float x;
    float y;
    float sx;
    float sy;

    float px(float fx) const { return x + fx * sx; }
    float py(float fy) const { return y + fy * sy; }
};

void moveTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*)
{
    auto target = static_cast<DrawTarget*>(data);
    plutovg_path_move_to(target->path, target->px(x), target->py(y));
}

void lineTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*)
{
    auto target = static_cast<DrawTarget*>(data);
    plutovg_path_line_to(target->path, target->px(x), target->py(y));
}

void quadraticTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*)
{
    auto target = static_cast<DrawTarget*>(data);
    plutovg_path_quad_to(target->path, target->px(cx), target->py(cy), target->px(x), target->py(y));
}

void cubicTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x, float y, void*)
{
    auto target = static_cast<DrawTarget*>(data);
    plutovg_path_cubic_to(target->path, target->px(c1x), target->py(c1y), target->px(c2x), target->py(c2y), target->px(x), target->py(y));
}

void closePath(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*)
{
    plutovg_path_close(static_cast<DrawTarget*>(data)->path);
}

hb_draw_funcs_t* drawFuncs()
{
    static hb_draw_funcs_t* funcs = [] {
        auto funcs = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(funcs, moveTo, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(funcs, lineTo, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(funcs, quadraticTo, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(funcs, cubicTo, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(funcs, closePath, nullptr, nullptr);
        hb_draw_funcs_make_immutable(funcs);
        return funcs;
    }();
    return funcs;
}

} // namespace

namespace {

void drawGlyph(hb_font_t* font, float upem, float size, uint32_t index, float x, float y, plutovg_path_t* path)
{
    DrawTarget target{path, x, y, size / upem, -size / upem};
    hb_font_draw_glyph(font, index, drawFuncs(), &target);
}

} // namespace

void text_glyph_path(const text_glyph_t* glyph, float size, float x, float y, plutovg_path_t* path)
{
    auto shaper = plutovg_font_face_get_shaper(glyph->face);
    if(!shaper)
        return;
    auto font = glyph->instance ? static_cast<hb_font_t*>(const_cast<void*>(glyph->instance)) : shaper->font;
    drawGlyph(font, shaper->upem, size, glyph->index, x, y, path);
}

void text_glyph_outline(const void* instance, uint32_t index, plutovg_path_t* path)
{
    DrawTarget target{path, 0.f, 0.f, 1.f, 1.f};
    hb_font_draw_glyph(static_cast<hb_font_t*>(const_cast<void*>(instance)), index, drawFuncs(), &target);
}

void text_shaper_glyph_path(const text_shaper_t* shaper, const text_options_t* options, uint32_t index, float x, float y, plutovg_path_t* path)
{
    if(!shaper)
        return;
    const FontReference instance{instanceFor(shaper, options)};
    drawGlyph(instance.font, shaper->upem, options->size, index, x, y, path);
}

} // extern "C"
