#include "renderer/fonts/colour_glyphs.h"

#include <hb.h>
#include <hb-ot.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The most colour glyphs a text paints, and the most paint operations (layers, clips, fills,
// transforms) of one glyph and of one text; past them the rest is left out. A COLR graph is
// bounded by HarfBuzz too (nesting depth, edges, cycles), but a layer list of a version 0 glyph is
// not, and each fill costs the glyph's area.
constexpr size_t kMaxGlyphs = 1 << 14;
constexpr int kMaxGlyphOperations = 1 << 12;
constexpr int kMaxTextOperations = 1 << 16;
// The most stops of a gradient read.
constexpr unsigned int kMaxStops = 64;

struct ColourGlyph {
    hb_font_t* font;
    uint32_t index;
    float size;
    float x;
    float y;
};

struct Painter {
    plutovg_canvas_t* canvas;
    hb_font_t* font;
    plutovg_paint_t* foreground; // the text's paint when it is not a plain colour
    float foregroundAlpha;
    int glyphOperations;
    int* textOperations;

    // Counts an operation; false when the budget is spent, and the operation is to paint nothing.
    bool spend()
    {
        if(glyphOperations <= 0 || *textOperations <= 0)
            return false;
        --glyphOperations;
        --*textOperations;
        return true;
    }
};

plutovg_color_t toColour(hb_color_t colour, float alpha)
{
    return plutovg_color_t{hb_color_get_red(colour) / 255.f, hb_color_get_green(colour) / 255.f, hb_color_get_blue(colour) / 255.f,
                           hb_color_get_alpha(colour) / 255.f * alpha};
}

void pushTransform(hb_paint_funcs_t*, void* data, float xx, float yx, float xy, float yy, float dx, float dy, void*)
{
    auto painter = static_cast<Painter*>(data);
    plutovg_canvas_save(painter->canvas);
    const plutovg_matrix_t matrix{xx, yx, xy, yy, dx, dy};
    if(std::isfinite(xx) && std::isfinite(yx) && std::isfinite(xy) && std::isfinite(yy) && std::isfinite(dx) && std::isfinite(dy))
        plutovg_canvas_transform(painter->canvas, &matrix);
}

void pop(hb_paint_funcs_t*, void* data, void*)
{
    plutovg_canvas_restore(static_cast<Painter*>(data)->canvas);
}

void pushClipGlyph(hb_paint_funcs_t*, void* data, hb_codepoint_t glyph, hb_font_t* font, void*)
{
    auto painter = static_cast<Painter*>(data);
    plutovg_canvas_save(painter->canvas);
    if(!painter->spend())
        return;
    auto path = plutovg_path_create();
    text_glyph_outline(font, glyph, path);
    plutovg_canvas_clip_path(painter->canvas, path);
    plutovg_path_destroy(path);
}

void pushClipRectangle(hb_paint_funcs_t*, void* data, float xmin, float ymin, float xmax, float ymax, void*)
{
    auto painter = static_cast<Painter*>(data);
    plutovg_canvas_save(painter->canvas);
    if(!painter->spend())
        return;
    auto path = plutovg_path_create();
    plutovg_path_add_rect(path, xmin, ymin, xmax - xmin, ymax - ymin);
    plutovg_canvas_clip_path(painter->canvas, path);
    plutovg_path_destroy(path);
}

void fill(Painter* painter)
{
    plutovg_canvas_paint(painter->canvas);
}

void paintColour(hb_paint_funcs_t*, void* data, hb_bool_t isForeground, hb_color_t colour, void*)
{
    auto painter = static_cast<Painter*>(data);
    if(!painter->spend())
        return;
    if(isForeground && painter->foreground) {
        plutovg_canvas_set_paint(painter->canvas, painter->foreground);
    } else {
        const auto c = toColour(colour, isForeground ? 1.f : painter->foregroundAlpha);
        plutovg_canvas_set_color(painter->canvas, &c);
    }

    fill(painter);
}

plutovg_spread_method_t spreadOf(hb_paint_extend_t extend)
{
    switch(extend) {
    case HB_PAINT_EXTEND_REPEAT:
        return PLUTOVG_SPREAD_METHOD_REPEAT;
    case HB_PAINT_EXTEND_REFLECT:
        return PLUTOVG_SPREAD_METHOD_REFLECT;
    default:
        return PLUTOVG_SPREAD_METHOD_PAD;
    }
}

// The stops of a colour line, sorted, with their offsets as they stand (first, last: the range).
std::vector<plutovg_gradient_stop_t> stopsOf(Painter* painter, hb_color_line_t* line, float& first, float& last)
{
    hb_color_stop_t stops[kMaxStops];
    unsigned int count = kMaxStops;
    hb_color_line_get_color_stops(line, 0, &count, stops);
    std::vector<plutovg_gradient_stop_t> result;
    for(unsigned int i = 0; i < count; ++i) {
        if(!std::isfinite(stops[i].offset))
            continue;
        result.push_back(plutovg_gradient_stop_t{stops[i].offset, toColour(stops[i].color, stops[i].is_foreground ? 1.f : painter->foregroundAlpha)});
    }

    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    first = result.empty() ? 0.f : result.front().offset;
    last = result.empty() ? 1.f : result.back().offset;
    return result;
}

// The stops of a gradient to paint, when the budget allows one more fill and it has any.
bool gradientStops(Painter* painter, hb_color_line_t* line, std::vector<plutovg_gradient_stop_t>& stops, float& first, float& last)
{
    if(!painter->spend())
        return false;
    stops = stopsOf(painter, line, first, last);
    return !stops.empty();
}

// The stops spread over 0 to 1 from their range first to last.
void normalise(std::vector<plutovg_gradient_stop_t>& stops, float first, float last)
{
    const auto span = last - first;
    for(auto& stop : stops)
        stop.offset = span > 0.f ? (stop.offset - first) / span : 0.f;
}

void linearGradient(hb_paint_funcs_t*, void* data, hb_color_line_t* line, float x0, float y0, float x1, float y1, float x2, float y2, void*)
{
    auto painter = static_cast<Painter*>(data);
    float first, last;
    std::vector<plutovg_gradient_stop_t> stops;
    if(!gradientStops(painter, line, stops, first, last))
        return;
    // The gradient runs from p0 towards p1 turned to stand square to the line p0-p2.
    const auto nx = -(y2 - y0);
    const auto ny = x2 - x0;
    const auto squared = nx * nx + ny * ny;
    if(squared > 0.f) {
        const auto along = ((x1 - x0) * nx + (y1 - y0) * ny) / squared;
        x1 = x0 + nx * along;
        y1 = y0 + ny * along;
    }

    const auto dx = x1 - x0;
    const auto dy = y1 - y0;
    normalise(stops, first, last);
    plutovg_canvas_set_linear_gradient(painter->canvas, x0 + dx * first, y0 + dy * first, x0 + dx * last, y0 + dy * last,
                                       spreadOf(hb_color_line_get_extend(line)), stops.data(), static_cast<int>(stops.size()), nullptr);
    fill(painter);
}

void radialGradient(hb_paint_funcs_t*, void* data, hb_color_line_t* line, float x0, float y0, float r0, float x1, float y1, float r1, void*)
{
    auto painter = static_cast<Painter*>(data);
    float first, last;
    std::vector<plutovg_gradient_stop_t> stops;
    if(!gradientStops(painter, line, stops, first, last))
        return;
    // The circles at the first and the last stop.
    auto at = [&](float t, float a, float b) { return a + (b - a) * t; };
    normalise(stops, first, last);
    plutovg_canvas_set_radial_gradient(painter->canvas, at(last, x0, x1), at(last, y0, y1), std::max(0.f, at(last, r0, r1)),
                                       at(first, x0, x1), at(first, y0, y1), std::max(0.f, at(first, r0, r1)),
                                       spreadOf(hb_color_line_get_extend(line)), stops.data(), static_cast<int>(stops.size()), nullptr);
    fill(painter);
}

// A sweep gradient is painted in the colour of its middle stop: the rasterizer has no conic
// gradient.
void sweepGradient(hb_paint_funcs_t*, void* data, hb_color_line_t* line, float, float, float, float, void*)
{
    auto painter = static_cast<Painter*>(data);
    float first, last;
    std::vector<plutovg_gradient_stop_t> stops;
    if(!gradientStops(painter, line, stops, first, last))
        return;
    plutovg_canvas_set_color(painter->canvas, &stops[stops.size() / 2].color);
    fill(painter);
}

hb_paint_funcs_t* paintFuncs()
{
    static hb_paint_funcs_t* funcs = [] {
        auto funcs = hb_paint_funcs_create();
        hb_paint_funcs_set_push_transform_func(funcs, pushTransform, nullptr, nullptr);
        hb_paint_funcs_set_pop_transform_func(funcs, pop, nullptr, nullptr);
        hb_paint_funcs_set_push_clip_glyph_func(funcs, pushClipGlyph, nullptr, nullptr);
        hb_paint_funcs_set_push_clip_rectangle_func(funcs, pushClipRectangle, nullptr, nullptr);
        hb_paint_funcs_set_pop_clip_func(funcs, pop, nullptr, nullptr);
        hb_paint_funcs_set_color_func(funcs, paintColour, nullptr, nullptr);
        hb_paint_funcs_set_linear_gradient_func(funcs, linearGradient, nullptr, nullptr);
        hb_paint_funcs_set_radial_gradient_func(funcs, radialGradient, nullptr, nullptr);
        hb_paint_funcs_set_sweep_gradient_func(funcs, sweepGradient, nullptr, nullptr);
        // Groups are painted straight onto the canvas: their blend modes are not applied.
        hb_paint_funcs_make_immutable(funcs);
        return funcs;
    }();
    return funcs;
}

bool isColourGlyph(hb_font_t* font, uint32_t index)
{
    auto face = hb_font_get_face(font);
    if(hb_ot_color_has_paint(face) && hb_ot_color_glyph_has_paint(face, index))
        return true;
    if(!hb_ot_color_has_layers(face))
        return false;
    return hb_ot_color_glyph_get_layers(face, index, 0, nullptr, nullptr) > 0;
}

} // namespace

struct text_colour_glyphs {
    std::vector<ColourGlyph> glyphs;
};

extern "C" {

bool text_colour_glyphs_add(text_colour_glyphs_t** list, const text_glyph_t* glyph, float size, float x, float y)
{
    auto font = static_cast<hb_font_t*>(const_cast<void*>(glyph->instance));
    if(!font || !isColourGlyph(font, glyph->index))
        return false;
    if(!*list)
        *list = new text_colour_glyphs;
    if((*list)->glyphs.size() < kMaxGlyphs)
        (*list)->glyphs.push_back(ColourGlyph{hb_font_reference(font), glyph->index, size, x, y});
    return true;
}

void text_colour_glyphs_paint(text_colour_glyphs_t* list, plutovg_canvas_t* canvas)
{
    if(!list)
        return;
    plutovg_color_t colour{0.f, 0.f, 0.f, 1.f};
    auto paint = plutovg_canvas_get_paint(canvas, &colour);
    if(paint)
        plutovg_paint_reference(paint);
    // The palette's foreground entries take the text's colour; a gradient or pattern is painted
    // as it is, its opacity taken from black's.
    const auto foreground = HB_COLOR(static_cast<uint8_t>(std::lround(std::clamp(colour.b, 0.f, 1.f) * 255)),
                                     static_cast<uint8_t>(std::lround(std::clamp(colour.g, 0.f, 1.f) * 255)),
                                     static_cast<uint8_t>(std::lround(std::clamp(colour.r, 0.f, 1.f) * 255)),
                                     static_cast<uint8_t>(std::lround(std::clamp(colour.a, 0.f, 1.f) * 255)));
    int textOperations = kMaxTextOperations;
    for(const auto& glyph : list->glyphs) {
        const auto scale = glyph.size / hb_face_get_upem(hb_font_get_face(glyph.font));
        Painter painter{canvas, glyph.font, paint, paint ? 1.f : std::clamp(colour.a, 0.f, 1.f), kMaxGlyphOperations, &textOperations};
        plutovg_canvas_save(canvas);
        plutovg_canvas_translate(canvas, glyph.x, glyph.y);
        plutovg_canvas_scale(canvas, scale, -scale);
        hb_font_paint_glyph(glyph.font, glyph.index, paintFuncs(), &painter, 0, foreground);
        // Back to the text's transform, clip and paint.
        plutovg_canvas_restore(canvas);
    }

    plutovg_canvas_new_path(canvas);

    if(paint)
        plutovg_paint_destroy(paint);
    for(const auto& glyph : list->glyphs)
        hb_font_destroy(glyph.font);
    delete list;
}

} // extern "C"
