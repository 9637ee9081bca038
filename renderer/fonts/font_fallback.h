// Per-character font fallback: the face that draws a character the face chosen by family, weight
// and style lacks. Windows' own order for the character's script first (Segoe UI, Arial and Tahoma
// for Latin, Greek, Cyrillic, Arabic and Hebrew; Microsoft YaHei, Yu Gothic and Malgun Gothic for
// CJK; Segoe UI Symbol and Segoe UI Emoji for symbols), then common free families, then any
// installed face that has the character. What the look-ups find is kept for the process, bounded,
// behind a lock: thumbnails are drawn on several threads.
#pragma once

#include "plutovg.h"

#include <cstdint>

namespace lunasvg {

// The installed fonts that fallback chooses from, and the shaper's hook into it; called once, by
// lunasvg's font cache when it has scanned the fonts folders.
void setFallbackFontCache(plutovg_font_face_cache_t* cache);

// Forgets what the look-ups found, when a face is added to the installed fonts.
void forgetFallbackFaces();

// The families tried, in order, for a character before any installed face is searched; ends with
// nullptr.
const char* const* fallbackFamilies(uint32_t codepoint);

// The face for a character that face lacks, of the family's face nearest the weight (400 for 0)
// and slant asked for, or nullptr when no installed face has it.
plutovg_font_face_t* fallbackFontFace(uint32_t codepoint, plutovg_font_face_t* face, int weight, plutovg_font_slant_t slant);

} // namespace lunasvg
