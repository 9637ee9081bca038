/* Reading script offsets and decoration lines from a font's OpenType tables. A read out of the
   font's range gives 0, which no table accepts. */
#include "renderer/fonts/font_tables.h"

#include <stdlib.h>
#include <string.h>

/* Big-endian read; offset is 64-bit so offset + 2 cannot wrap. E.g. length 10, offset 9: 11 > 10,
   so 0. */
static uint32_t read_u16(const font_tables_t* font, uint64_t offset)
{
    if(offset + 2 > font->length)
        return 0;
    const uint8_t* p = font->data + offset;
    return (uint32_t)(p[0] << 8 | p[1]);
}

static int32_t read_s16(const font_tables_t* font, uint64_t offset)
{
    /* The cast reinterprets the top bit as a sign: 0xFFF6 gives -10. */
    return (int16_t)read_u16(font, offset);
}

static uint32_t read_u32(const font_tables_t* font, uint64_t offset)
{
    /* Each half is checked alone, so when only the last two bytes are out of range the low half
       reads as 0. */
    return read_u16(font, offset) << 16 | read_u16(font, offset + 2);
}

static uint32_t find_table(const font_tables_t* font, const char* tag)
{
    const uint32_t start = font->start;
    const uint32_t count = read_u16(font, start + 4);
    for(uint32_t i = 0; i < count; ++i) {
        /* Table records start 12 bytes into the directory and are 16 bytes each: a 4-byte tag,
           then the table's offset at byte 8. */
        const uint64_t record = start + 12 + 16 * (uint64_t)i;
        /* A truncated directory stops the search rather than reading past the data. */
        if(record + 16 > font->length)
            break;
        if(memcmp(font->data + record, tag, 4) == 0)
            return read_u32(font, record + 8);
    }

    return 0;
}

void font_tables_script_offsets(const font_tables_t* font, int ascent, int descent, int* superscript, int* subscript)
{
    *superscript = (ascent - descent) / 3;
    *subscript = (ascent - descent) / 5;
    /* Defaults first, e.g. ascent 800 and descent -200 give superscript 333 and subscript 200; an
       OS/2 table replaces both, even with zeros. */
    const uint32_t os2 = find_table(font, "OS/2");
    if(os2 && (uint64_t)os2 + 26 <= font->length) {
        *subscript = read_s16(font, os2 + 16);
        *superscript = read_s16(font, os2 + 24);
    }
}

void font_tables_decoration_lines(const font_tables_t* font, int ascent, int descent, font_decoration_lines_t* lines)
{
    const int height = ascent - descent;
    /* E.g. ascent 800 and descent -200 give underline -100, strikeout 266, both 50 thick. */
    lines->underline_position = -height / 10;
    lines->underline_thickness = height / 20;
    lines->strikeout_position = ascent / 3;
    lines->strikeout_thickness = height / 20;
    const uint32_t post = find_table(font, "post");
    /* The post position at +8 is taken only with a positive thickness at +10, so a zero thickness
       keeps both defaults. */
    if(post && (uint64_t)post + 12 <= font->length && read_s16(font, post + 10) > 0) {
        lines->underline_position = read_s16(font, post + 8);
        lines->underline_thickness = read_s16(font, post + 10);
    }

    const uint32_t os2 = find_table(font, "OS/2");
    /* Strikeout size at +26 and position at +28 are taken together, and only when the size is
       positive. */
    if(os2 && (uint64_t)os2 + 30 <= font->length && read_s16(font, os2 + 26) > 0) {
        lines->strikeout_thickness = read_s16(font, os2 + 26);
        lines->strikeout_position = read_s16(font, os2 + 28);
    }
}
