/* What plutovg reads from a font's OpenType tables beyond the glyphs and metrics stb_truetype
   gives it: where superscripts and subscripts sit, and where the lines of text decoration go. Compiled into plutovg; its font faces call these when they are loaded and when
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
