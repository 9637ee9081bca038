/* Text shaping for plutovg: HarfBuzz places the glyphs of a run of text (kerning, ligatures,
   joining, marks), the runs of a line are put in visual order by the bidi levels of their
   characters, a character that the face lacks is drawn with a face that has it, and glyph
   outlines come from the same font data through HarfBuzz's draw interface, so that a variable
   font is drawn at its instance. Compiled into plutovg; its font faces own a shaper, its canvas
   and its text measurement call text_layout. Every count a file controls is bounded here:
   the length of a run, the number of runs and of fallback look-ups. */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "plutovg.h"

#ifdef __cplusplus
extern "C" {
#endif

/* HarfBuzz's view of one face of a font file, made when plutovg loads the face; the data must
   outlive it. NULL when HarfBuzz cannot read the face. */
typedef struct text_shaper text_shaper_t;

/* The shaper of a face; implemented by plutovg's font face, which owns it. */
text_shaper_t* plutovg_font_face_get_shaper(const plutovg_font_face_t* face);

text_shaper_t* text_shaper_create(const void* data, unsigned int length, int index);
void text_shaper_destroy(text_shaper_t* shaper);

/* Whether the face maps the character to a glyph. */
bool text_shaper_has_glyph(const text_shaper_t* shaper, uint32_t codepoint);

/* Chooses the face that draws a character that face lacks, as near the weight (400 for 0) and
   slant asked for as the installed faces allow; NULL when none does. Set once by the
   code that owns the installed fonts; without it, every character is drawn with its own face. */
typedef plutovg_font_face_t* (*text_fallback_func_t)(uint32_t codepoint, plutovg_font_face_t* face, int weight, plutovg_font_slant_t slant);
void text_set_fallback(text_fallback_func_t func);

/* One axis setting of font-variation-settings: the axis tag and its value. */
typedef struct text_variation {
    uint32_t tag;
    float value;
} text_variation_t;

/* The most axis settings that one text takes; further axes named are ignored. */
#define TEXT_MAX_VARIATIONS 64

typedef struct text_options {
    float size;      /* the font size in pixels */
    bool kerning;    /* false turns the font's kerning off */
    bool rtl;        /* the paragraph direction is right to left */
    int weight;      /* the weight asked for, 1 to 1000: a variable font with a weight axis is
                        drawn at it; 0 for the face's own */
    plutovg_font_slant_t slant; /* italic sets a variable font's 'ital' axis, oblique its 'slnt'
                                   axis (14 degrees); both choose the fallback faces */
    const text_variation_t* variations; /* font-variation-settings, over what weight and slant
                                           set; variation_count of them (at most
                                           TEXT_MAX_VARIATIONS are read) */
    int variation_count;
    bool vertical;   /* upright in a vertical line: shaped top to bottom with the font's vertical
                        forms and advances (its own, else ascent less descent a glyph); the glyphs
                        are centred on x = 0 and the advance returned runs down */
    bool override;   /* every character takes the paragraph's direction (unicode-bidi:
                        bidi-override): the text is drawn in its order, or reversed */
    bool small_caps; /* lower-case letters in the font's small capitals ('smcp'); a font without
                        them draws them as they are */
} text_options_t;

/* One glyph as the layout places it: its face, its index in that face, and its origin in pixels
   from the origin of the text (y grows downwards). */
typedef struct text_glyph {
    plutovg_font_face_t* face;
    const void* instance; /* the face's instance at the axis values asked for (HarfBuzz's font),
                             valid while the glyph is handed on */
    uint32_t index;
    float x;
    float y;
} text_glyph_t;

typedef void (*text_glyph_func_t)(void* closure, const text_glyph_t* glyph);

/* Lays out the characters in visual order, calling func (when not NULL) for each glyph from left
   to right (top to bottom when vertical); returns the advance of the whole text. */
float text_layout(plutovg_font_face_t* face, const text_options_t* options, const uint32_t* text, int length, text_glyph_func_t func, void* closure);

/* Shapes the characters from start to end of text (the rest is context for joining) with one
   face's shaper, in one direction, calling func for each glyph with face as its face; returns the
   advance. text_layout calls it for each of its runs; it takes no fallback and no bidi levels. */
float text_shaper_shape(const text_shaper_t* shaper, plutovg_font_face_t* face, const text_options_t* options, const uint32_t* text, int length, int start, int end, bool rtl, float pen_x, text_glyph_func_t func, void* closure);

/* Adds the outline of a glyph of a shaper's face at the instance the options ask for, scaled to
   their size, with its origin at x, y. */
void text_shaper_glyph_path(const text_shaper_t* shaper, const text_options_t* options, uint32_t index, float x, float y, plutovg_path_t* path);

/* What the font's kerning adds between two characters of one face at one size, for a pair that
   two runs of text drawn apart separate. */
float text_kerning(plutovg_font_face_t* face, float size, uint32_t left, uint32_t right);

/* Adds the outline of a glyph that the layout placed, scaled to size pixels, with its origin at
   x, y, to path. */
void text_glyph_path(const text_glyph_t* glyph, float size, float x, float y, plutovg_path_t* path);

/* Adds the outline of a glyph of an instance (a text_glyph_t's) in font units, y upwards, to
   path. */
void text_glyph_outline(const void* instance, uint32_t index, plutovg_path_t* path);

#ifdef __cplusplus
}
#endif
