// The 256 code page 437 glyphs of the text screen, 8x16, taken from console fonts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/draw/psf_font.h"

namespace host {

constexpr int kGlyphRows = 16;

struct TextGlyphs {
  uint8_t rows[256][kGlyphRows] = {};  // bit 7 is the leftmost pixel
  bool present[256] = {};              // false: drawn as a box
};

// The fonts of the Debian package console-setup-linux: the first carries the most
// of code page 437 among its VGA-style 8x16 fonts; the second fills the few letters
// it lacks.
extern const char* const kTextFontFiles[2];
constexpr char kTextFontPackage[] = "console-setup-linux";

// Glyphs from the fonts in order (a code point the first font lacks is looked up in
// the next). A glyph none of them has becomes a box, so that it is never invisible.
// Fonts must be 8x16.
TextGlyphs GlyphsFromFonts(const std::vector<const PsfFont*>& fonts);

// Reads the text font: PIM_FONT names a file to use instead of the standard ones.
// False with a message naming the file and its package when the first font cannot
// be used; a missing second font only costs the few glyphs it would have given.
bool LoadTextGlyphs(TextGlyphs* glyphs, std::string* error);

}  // namespace host
