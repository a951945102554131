// The console font reader on any bytes: it must refuse or decode without reading
// outside the input, and a decoded font's glyphs and Unicode entries stay in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/draw/psf_font.h"
#include "host/draw/text_glyphs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::PsfFont font;
  std::string error;
  if (!host::ParsePsf(data, size, &font, &error)) return 0;
  const size_t glyphBytes = size_t(font.height) * font.bytesPerRow;
  if (font.bitmaps.size() != glyphBytes * font.glyphCount) std::abort();
  for (const auto& [codePoint, glyph] : font.unicode)
    if (glyph < 0 || glyph >= font.glyphCount) std::abort();
  if (font.width == 8 && font.height == host::kGlyphRows) (void)host::GlyphsFromFonts({&font});
  return 0;
}
