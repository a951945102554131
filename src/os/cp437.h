// Code page 437: the characters the PC's text screen and console output use.
#pragma once
#include <cstdint>
#include <string>

namespace os {

// The Unicode code point of a code page 437 byte as the screen draws it: 01h-1Fh
// and 7Fh are the pictures (smileys, arrows, house), not control codes; 00h is a
// blank cell.
uint32_t Cp437ToUnicode(uint8_t c);

// A second code point for the same picture where fonts disagree on which one to
// carry (e.g. the pointing triangles, Greek letters against maths symbols); 0 if none.
uint32_t Cp437Alternative(uint8_t c);

// Console output on a UTF-8 terminal: printable bytes become their glyphs' UTF-8,
// while the bytes a console acts on (01h-1Fh, 7Fh) stay as they are.
void AppendCp437AsUtf8(const char* bytes, size_t count, std::string* out);

}  // namespace os
