/*
 * Builds the text screen's 256 code page 437 glyphs from PSF console fonts. LoadTextGlyphs reads
 * and checks the files (PIM_FONT, or the two standard ones), then GlyphsFromFonts maps each
 * character to Unicode and takes the first matching glyph, else a box.
 */
#include "host/draw/text_glyphs.h"

#include <cstdlib>

#include "os/cp437.h"

namespace host {

const char* const kTextFontFiles[2] = {"/usr/share/consolefonts/FullGreek-VGA16.psf.gz",
                                       "/usr/share/consolefonts/Lat15-VGA16.psf.gz"};

namespace {

// A hollow rectangle: a character the fonts lack still takes its cell visibly.
constexpr uint8_t kBox[kGlyphRows] = {0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                                      0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00};

}  // namespace

TextGlyphs GlyphsFromFonts(const std::vector<const PsfFont*>& fonts) {
  TextGlyphs glyphs;
  for (int c = 0; c < 256; ++c) {
    const uint8_t* rows = nullptr;
    if (c == 0x00 || c == 0x20 || c == 0xFF) {
      static const uint8_t kBlank[kGlyphRows] = {};
      rows = kBlank;  // the blanks are blank in every font, listed or not
    }
    const uint32_t wanted[2] = {os::Cp437ToUnicode(static_cast<uint8_t>(c)),
                                os::Cp437Alternative(static_cast<uint8_t>(c))};
    // Fonts are tried in order and, within each, the main code point before the alternative, so an
    // alternative glyph in an earlier font beats the main one in a later font.
    for (const PsfFont* font : fonts) {
      if (rows) break;
      for (uint32_t cp : wanted) {
        // A zero code point means no mapping and is not looked up; the number is also checked
        // against glyphCount, so a table entry past the bitmaps is ignored.
        const int number = cp ? font->GlyphFor(cp) : -1;
        if (number >= 0 && number < font->glyphCount) {
          rows = font->Glyph(number);
          break;
        }
      }
    }
    glyphs.present[c] = rows != nullptr;
    for (int y = 0; y < kGlyphRows; ++y) glyphs.rows[c][y] = rows ? rows[y] : kBox[y];
  }
  return glyphs;
}

bool LoadTextGlyphs(TextGlyphs* glyphs, std::string* error) {
  const char* chosen = std::getenv("PIM_FONT");
  const bool custom = chosen && *chosen;
  std::vector<std::string> files;
  if (custom)
    files.push_back(chosen);
  else
    files.assign(std::begin(kTextFontFiles), std::end(kTextFontFiles));
  // Sized up front because usable keeps pointers into this vector, which therefore must not
  // reallocate.
  std::vector<PsfFont> fonts(files.size());
  std::vector<const PsfFont*> usable;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string why;
    bool ok = ReadPsfFile(files[i], &fonts[i], &why);
    if (ok && (fonts[i].width != 8 || fonts[i].height != kGlyphRows)) {
      why = "its glyphs are " + std::to_string(fonts[i].width) + "x" + std::to_string(fonts[i].height) +
            " pixels, not 8x16";
      ok = false;
    }
    if (ok && fonts[i].unicode.empty()) {
      why = "it has no Unicode table";
      ok = false;
    }
    if (ok) {
      usable.push_back(&fonts[i]);
    } else if (i == 0) {
      *error = "cannot use the text-mode font " + files[i] + ": " + why;
      if (!custom)
        *error += std::string(" (it comes with the package ") + kTextFontPackage + ": apt-get install " +
                  kTextFontPackage + ")";
      return false;
    }
  }
  *glyphs = GlyphsFromFonts(usable);
  return true;
}

}  // namespace host
