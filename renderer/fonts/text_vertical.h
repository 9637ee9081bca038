/* Which characters stand upright in vertical text when text-orientation is mixed: the scripts and
   symbols that Unicode's vertical orientation property gives as upright (U) or upright in a
   vertical form (Tu, Tr): Han, Kana, Hangul, Yi, Bopomofo, CJK symbols and punctuation, full-width
   forms, enclosed and compatibility characters, most emoji. Everything else (Latin, Arabic,
   Cyrillic, digits in half width) is turned sideways. Ranges kept in one sorted table. */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

bool text_upright_in_vertical(uint32_t codepoint);

#ifdef __cplusplus
}
#endif
