/* What plutovg reads from a font's OpenType tables beyond the glyphs and metrics stb_truetype
   gives it: kerning pairs, where superscripts and subscripts sit, and where the lines of text
   decoration go. Compiled into plutovg; its font faces call these when they are loaded and when
   text is laid out. Every read is checked against the length of the font data: a damaged font
   must not make the renderer read beyond it. */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The bytes of a font file, how many there are, and where the table directory of the face
   begins (a collection holds several faces). */
typedef struct font_tables {
    const unsigned char* data;
    unsigned int length;
    int start;
} font_tables_t;

typedef struct font_kern_subtable {
    uint32_t offset;
    uint16_t lookup;
} font_kern_subtable_t;

/* The subtables that hold a face's pair adjustments: those of the lookups of the GPOS 'kern'
   feature, in the order of the lookup list, or, in a face without them, the horizontal format 0
   subtables of the 'kern' table. Found once, when the face is loaded. */
typedef struct font_kerning {
    bool gpos;
    int count;
    font_kern_subtable_t* subtables;
} font_kerning_t;

void font_tables_find_kerning(const font_tables_t* font, font_kerning_t* kerning);
void font_kerning_release(font_kerning_t* kerning);

/* The adjustment of the advance of glyph left before glyph right, in font units: the sum over the
   lookups, each giving the value of its first subtable that holds the pair. No table is kept of
   the pairs found; each call searches the subtables again, a few binary searches each. */
int32_t font_tables_kerning(const font_tables_t* font, const font_kerning_t* kerning, uint32_t left, uint32_t right);

/* Where superscripts and subscripts sit, in font units, from the OS/2 table; a third and a fifth
   of the font's height (ascent less descent) without one. */
void font_tables_script_offsets(const font_tables_t* font, int ascent, int descent, int* superscript, int* subscript);

typedef struct font_decoration_lines {
    int underline_position;
    int underline_thickness;
    int strikeout_position;
    int strikeout_thickness;
} font_decoration_lines_t;

/* Where underlines and strike-through lines go and how thick they are, in font units, from the
   post and OS/2 tables; a font that gives none gets lines a twentieth of its height thick. */
void font_tables_decoration_lines(const font_tables_t* font, int ascent, int descent, font_decoration_lines_t* lines);

#ifdef __cplusplus
}
#endif
