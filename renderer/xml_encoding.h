// Drawings whose XML declaration names a single-byte encoding (windows-1251, iso-8859-2, ...) instead of
// UTF-8: their text turned into the UTF-8 the parser reads.
#pragma once

#include <cstddef>
#include <string>

namespace lunasvg {

// When the text opens with an XML declaration whose encoding is a known single-byte one, out receives
// the text in UTF-8 and the result is true; otherwise (UTF-8, ASCII, no declaration, an encoding this
// does not know, a result beyond the cap on a drawing's text) out is left alone and the result is
// false, and the text is parsed as it stands.
bool transcodeDeclaredEncoding(const char* data, size_t length, std::string& out);

} // namespace lunasvg
