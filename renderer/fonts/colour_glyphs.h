/* Colour glyphs: a glyph that a font's COLR table draws in layers (version 0: outlines filled
   with palette colours; version 1: a graph of paints with gradients and transforms) is painted in
   its colours, from the font's first CPAL palette, with the text's own paint where a layer asks
   for the foreground colour. Bitmap glyphs (CBDT, sbix) and SVG glyphs are not read: such a glyph
   is drawn with its plain outline, when the font has one. Compiled into plutovg: filling text
   collects the colour glyphs the layout placed and paints them after the plain ones. Everything a
   font controls is bounded: the glyphs of one text, and the paint operations of a glyph and of a
   text. */
#pragma once

#include "plutovg.h"
#include "renderer/fonts/text_shaper.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The colour glyphs of one text, made on the first one found. */
typedef struct text_colour_glyphs text_colour_glyphs_t;

/* Whether glyph is a colour glyph; if it is, it is kept in *list (made when NULL) with its origin
   x, y and size in pixels, to be painted later, instead of being outlined. */
bool text_colour_glyphs_add(text_colour_glyphs_t** list, const text_glyph_t* glyph, float size, float x, float y);

/* Paints the glyphs of list on canvas, in its current transform, clip and paint (the foreground),
   and frees the list; NULL does nothing. */
void text_colour_glyphs_paint(text_colour_glyphs_t* list, plutovg_canvas_t* canvas);

#ifdef __cplusplus
}
#endif
