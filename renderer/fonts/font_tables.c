/* Reading kerning pairs, script offsets and decoration lines from a font's OpenType tables.

   The pair adjustments come from the lookups of the GPOS 'kern' feature (of every script and
   language: fonts share one set of lookups among them), or, in a face without them, from the
   format 0 subtables of the 'kern' table. A read out of the font's range gives 0, which no format
   accepts. */
#include "renderer/fonts/font_tables.h"

#include <stdlib.h>
#include <string.h>

#define FONT_KERN_MAX_SUBTABLES 512

static uint32_t read_u16(const font_tables_t* font, uint64_t offset)
{
    if(offset + 2 > font->length)
        return 0;
    const uint8_t* p = font->data + offset;
    return (uint32_t)(p[0] << 8 | p[1]);
}

static int32_t read_s16(const font_tables_t* font, uint64_t offset)
{
    return (int16_t)read_u16(font, offset);
}

static uint32_t read_u32(const font_tables_t* font, uint64_t offset)
{
    return read_u16(font, offset) << 16 | read_u16(font, offset + 2);
}

static uint32_t find_table(const font_tables_t* font, const char* tag)
{
    const uint32_t start = font->start;
    const uint32_t count = read_u16(font, start + 4);
    for(uint32_t i = 0; i < count; ++i) {
        const uint64_t record = start + 12 + 16 * (uint64_t)i;
        if(record + 16 > font->length)
            break;
        if(memcmp(font->data + record, tag, 4) == 0)
            return read_u32(font, record + 8);
    }

    return 0;
}

static bool add_subtable(const font_tables_t* font, font_kerning_t* kerning, int* capacity, uint64_t offset, uint32_t lookup)
{
    if(offset >= font->length || kerning->count >= FONT_KERN_MAX_SUBTABLES)
        return false;
    if(kerning->count == *capacity) {
        int newcapacity = *capacity == 0 ? 8 : *capacity * 2;
        font_kern_subtable_t* subtables = realloc(kerning->subtables, newcapacity * sizeof(font_kern_subtable_t));
        if(subtables == NULL)
            return false;
        kerning->subtables = subtables;
        *capacity = newcapacity;
    }

    kerning->subtables[kerning->count].offset = (uint32_t)offset;
    kerning->subtables[kerning->count].lookup = (uint16_t)lookup;
    kerning->count++;
    return true;
}

static void find_gpos_kerning(const font_tables_t* font, font_kerning_t* kerning, int* capacity)
{
    const uint32_t gpos = find_table(font, "GPOS");
    if(gpos == 0 || read_u16(font, gpos) != 1)
        return;
    const uint64_t features = gpos + (uint64_t)read_u16(font, gpos + 6);
    const uint64_t lookups = gpos + (uint64_t)read_u16(font, gpos + 8);
    const uint32_t lookup_count = read_u16(font, lookups);
    if(lookup_count == 0)
        return;
    uint8_t* used = calloc((lookup_count + 7) / 8, 1);
    if(used == NULL)
        return;
    const uint32_t feature_count = read_u16(font, features);
    for(uint32_t i = 0; i < feature_count; ++i) {
        const uint64_t record = features + 2 + 6 * (uint64_t)i;
        if(record + 6 > font->length)
            break;
        if(memcmp(font->data + record, "kern", 4) != 0)
            continue;
        const uint64_t feature = features + read_u16(font, record + 4);
        const uint32_t index_count = read_u16(font, feature + 2);
        for(uint32_t j = 0; j < index_count; ++j) {
            const uint32_t index = read_u16(font, feature + 4 + 2 * (uint64_t)j);
            if(index < lookup_count) {
                used[index / 8] |= (uint8_t)(1 << (index % 8));
            }
        }
    }

    /* Lookups apply in the order of the lookup list, each adding its adjustment. */
    for(uint32_t index = 0; index < lookup_count; ++index) {
        if(!(used[index / 8] & (1 << (index % 8))))
            continue;
        const uint64_t lookup = lookups + read_u16(font, lookups + 2 + 2 * (uint64_t)index);
        const uint32_t type = read_u16(font, lookup);
        const uint32_t subtable_count = read_u16(font, lookup + 4);
        for(uint32_t j = 0; j < subtable_count; ++j) {
            uint64_t subtable = lookup + read_u16(font, lookup + 6 + 2 * (uint64_t)j);
            if(type == 9) {
                /* An extension subtable points with 32 bits to a subtable of the type it names. */
                if(read_u16(font, subtable) != 1 || read_u16(font, subtable + 2) != 2)
                    continue;
                subtable += read_u32(font, subtable + 4);
            } else if(type != 2) {
                break;
            }

            if(!add_subtable(font, kerning, capacity, subtable, index))
                break;
        }
    }

    free(used);
    kerning->gpos = kerning->count > 0;
}

static void find_kern_table(const font_tables_t* font, font_kerning_t* kerning, int* capacity)
{
    const uint32_t kern = find_table(font, "kern");
    if(kern == 0)
        return;
    /* The format 0 subtables that kern horizontally; the pairs start 8 bytes into the body. */
    if(read_u16(font, kern) == 0) {
        const uint32_t count = read_u16(font, kern + 2);
        uint64_t subtable = kern + 4;
        for(uint32_t i = 0; i < count && subtable < font->length; ++i) {
            const uint32_t length = read_u16(font, subtable + 2);
            const uint32_t coverage = read_u16(font, subtable + 4);
            /* horizontal, neither minimum values nor cross-stream */
            if((coverage >> 8) == 0 && (coverage & 0x7) == 0x1)
                add_subtable(font, kerning, capacity, subtable + 6, 0);
            if(length < 6)
                break;
            subtable += length;
        }
    } else if(read_u32(font, kern) == 0x00010000) {
        const uint32_t count = read_u32(font, kern + 4);
        uint64_t subtable = kern + 8;
        for(uint32_t i = 0; i < count && subtable < font->length; ++i) {
            const uint32_t length = read_u32(font, subtable);
            const uint32_t coverage = read_u16(font, subtable + 4);
            /* format 0, neither vertical, cross-stream nor variation */
            if((coverage & 0xff) == 0 && (coverage & 0xe000) == 0)
                add_subtable(font, kerning, capacity, subtable + 8, 0);
            if(length < 8)
                break;
            subtable += length;
        }
    }
}

void font_tables_find_kerning(const font_tables_t* font, font_kerning_t* kerning)
{
    int capacity = 0;
    kerning->gpos = false;
    kerning->count = 0;
    kerning->subtables = NULL;
    find_gpos_kerning(font, kerning, &capacity);
    if(kerning->count == 0) {
        find_kern_table(font, kerning, &capacity);
    }
}

void font_kerning_release(font_kerning_t* kerning)
{
    free(kerning->subtables);
    kerning->subtables = NULL;
    kerning->count = 0;
}

/* The index of the record that starts with key among count records of size bytes from first,
   sorted by that key (16 bits, or 32 when wide); -1 when none does. */
static int32_t find_record(const font_tables_t* font, uint64_t first, int32_t count, uint32_t size, bool wide,
                           uint32_t key)
{
    int32_t l = 0;
    int32_t r = count - 1;
    while(l <= r) {
        const int32_t m = (l + r) >> 1;
        const uint64_t record = first + size * (uint64_t)m;
        const uint32_t found = wide ? read_u32(font, record) : read_u16(font, record);
        if(key < found) {
            r = m - 1;
        } else if(key > found) {
            l = m + 1;
        } else {
            return m;
        }
    }

    return -1;
}

/* The range record (first glyph, last glyph, a value) among count of them from first, sorted,
   that holds the glyph: its offset, or 0 when none does. */
static uint64_t find_range(const font_tables_t* font, uint64_t first, int32_t count, uint32_t glyph)
{
    int32_t l = 0;
    int32_t r = count - 1;
    while(l <= r) {
        const int32_t m = (l + r) >> 1;
        const uint64_t range = first + 6 * (uint64_t)m;
        if(glyph < read_u16(font, range)) {
            r = m - 1;
        } else if(glyph > read_u16(font, range + 2)) {
            l = m + 1;
        } else {
            return range;
        }
    }

    return 0;
}

static int32_t coverage_index(const font_tables_t* font, uint64_t coverage, uint32_t glyph)
{
    const uint32_t format = read_u16(font, coverage);
    const int32_t count = (int32_t)read_u16(font, coverage + 2);
    if(format == 1)
        return find_record(font, coverage + 4, count, 2, false, glyph);
    if(format == 2) {
        const uint64_t range = find_range(font, coverage + 4, count, glyph);
        if(range)
            return (int32_t)(read_u16(font, range + 4) + glyph - read_u16(font, range));
    }

    return -1;
}

static uint32_t glyph_class(const font_tables_t* font, uint64_t classdef, uint32_t glyph)
{
    const uint32_t format = read_u16(font, classdef);
    if(format == 1) {
        const uint32_t start = read_u16(font, classdef + 2);
        const uint32_t count = read_u16(font, classdef + 4);
        if(glyph >= start && glyph < start + count)
            return read_u16(font, classdef + 6 + 2 * (uint64_t)(glyph - start));
    } else if(format == 2) {
        const uint64_t range = find_range(font, classdef + 4, (int32_t)read_u16(font, classdef + 2), glyph);
        if(range)
            return read_u16(font, range + 4);
    }

    /* A glyph that no range names is of class 0. */
    return 0;
}

static int popcount8(uint32_t bits)
{
    int count = 0;
    for(bits &= 0xff; bits; bits &= bits - 1)
        ++count;
    return count;
}

/* The horizontal advance a pair adjustment subtable gives the first glyph of the pair; false
   when the subtable does not apply to the pair, and the next one of the lookup is to be tried. */
static bool gpos_pair(const font_tables_t* font, uint64_t subtable, uint32_t left, uint32_t right, int32_t* value)
{
    const uint32_t format = read_u16(font, subtable);
    const int32_t index = coverage_index(font, subtable + read_u16(font, subtable + 2), left);
    if(index < 0)
        return false;
    const uint32_t format1 = read_u16(font, subtable + 4);
    const uint32_t format2 = read_u16(font, subtable + 6);
    const uint32_t size1 = 2 * popcount8(format1);
    const uint32_t size2 = 2 * popcount8(format2);
    /* The value record holds XPlacement and YPlacement before XAdvance when they are present. */
    const uint32_t advance = 2 * popcount8(format1 & 0x3);
    const bool has_advance = format1 & 0x4;
    if(format == 1) {
        if((uint32_t)index >= read_u16(font, subtable + 8))
            return false;
        const uint64_t set = subtable + read_u16(font, subtable + 10 + 2 * (uint64_t)index);
        const uint32_t record_size = 2 + size1 + size2;
        const int32_t found = find_record(font, set + 2, (int32_t)read_u16(font, set), record_size, false, right);
        if(found < 0)
            return false;
        *value = has_advance ? read_s16(font, set + 2 + record_size * (uint64_t)found + 2 + advance) : 0;
        return true;
    }

    if(format == 2) {
        const uint32_t class1 = glyph_class(font, subtable + read_u16(font, subtable + 8), left);
        const uint32_t class2 = glyph_class(font, subtable + read_u16(font, subtable + 10), right);
        const uint32_t class1_count = read_u16(font, subtable + 12);
        const uint32_t class2_count = read_u16(font, subtable + 14);
        if(class1 >= class1_count || class2 >= class2_count)
            return false;
        const uint64_t record = subtable + 16 + ((uint64_t)class1 * class2_count + class2) * (size1 + size2);
        *value = has_advance ? read_s16(font, record + advance) : 0;
        return true;
    }

    return false;
}

static int32_t kern_table_pair(const font_tables_t* font, uint64_t subtable, uint32_t left, uint32_t right)
{
    /* The pairs: the left glyph and the right one as one 32-bit key, then the value. */
    const int32_t found =
        find_record(font, subtable + 8, (int32_t)read_u16(font, subtable), 6, true, left << 16 | right);
    return found < 0 ? 0 : read_s16(font, subtable + 8 + 6 * (uint64_t)found + 4);
}

int32_t font_tables_kerning(const font_tables_t* font, const font_kerning_t* kerning, uint32_t left, uint32_t right)
{
    int32_t total = 0;
    if(!kerning->gpos) {
        for(int i = 0; i < kerning->count; ++i)
            total += kern_table_pair(font, kerning->subtables[i].offset, left, right);
        return total;
    }

    /* Within a lookup the first subtable that applies to the pair is the one used. */
    int i = 0;
    while(i < kerning->count) {
        const uint32_t lookup = kerning->subtables[i].lookup;
        int32_t value = 0;
        for(; i < kerning->count && kerning->subtables[i].lookup == lookup; ++i) {
            if(gpos_pair(font, kerning->subtables[i].offset, left, right, &value)) {
                total += value;
                break;
            }
        }

        while(i < kerning->count && kerning->subtables[i].lookup == lookup) {
            ++i;
        }
    }

    return total;
}

void font_tables_script_offsets(const font_tables_t* font, int ascent, int descent, int* superscript, int* subscript)
{
    *superscript = (ascent - descent) / 3;
    *subscript = (ascent - descent) / 5;
    const uint32_t os2 = find_table(font, "OS/2");
    if(os2 && (uint64_t)os2 + 26 <= font->length) {
        *subscript = read_s16(font, os2 + 16);
        *superscript = read_s16(font, os2 + 24);
    }
}

void font_tables_decoration_lines(const font_tables_t* font, int ascent, int descent, font_decoration_lines_t* lines)
{
    const int height = ascent - descent;
    lines->underline_position = -height / 10;
    lines->underline_thickness = height / 20;
    lines->strikeout_position = ascent / 3;
    lines->strikeout_thickness = height / 20;
    const uint32_t post = find_table(font, "post");
    if(post && (uint64_t)post + 12 <= font->length && read_s16(font, post + 10) > 0) {
        lines->underline_position = read_s16(font, post + 8);
        lines->underline_thickness = read_s16(font, post + 10);
    }

    const uint32_t os2 = find_table(font, "OS/2");
    if(os2 && (uint64_t)os2 + 30 <= font->length && read_s16(font, os2 + 26) > 0) {
        lines->strikeout_thickness = read_s16(font, os2 + 26);
        lines->strikeout_position = read_s16(font, os2 + 28);
    }
}
