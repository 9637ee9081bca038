/* The embedding levels of the characters of one paragraph, by the implicit rules of the Unicode
   bidirectional algorithm: strong letters of right-to-left scripts at an odd level, numbers after
   them at the even level above, neutrals taking the direction of the strong characters around
   them. Explicit embeddings and isolates are not resolved (their controls count as neutrals).
   Character classes come from HarfBuzz's Unicode data (script and general category), so no table
   of our own is kept. Linear in the length of the text. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the level of each of the length characters of text into levels; base is the paragraph
   level, 0 for left to right, 1 for right to left. */
void text_bidi_levels(const uint32_t* text, int length, uint8_t base, uint8_t* levels);

#ifdef __cplusplus
}
#endif
