// PC Screen Font files (PSF1 and PSF2), plain or gzip-compressed, with their
// Unicode tables: the console fonts Linux distributions ship.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

struct PsfFont {
  int width = 0, height = 0;
  int bytesPerRow = 0;  // each glyph row is padded to whole bytes
  int glyphCount = 0;
  std::vector<uint8_t> bitmaps;               // glyphCount * height * bytesPerRow
  std::unordered_map<uint32_t, int> unicode;  // code point -> glyph number

  const uint8_t* Glyph(int number) const {
    return bitmaps.data() + static_cast<size_t>(number) * height * bytesPerRow;
  }
  // -1 when the font has no glyph for the code point.
  int GlyphFor(uint32_t codePoint) const {
    auto it = unicode.find(codePoint);
    return it == unicode.end() ? -1 : it->second;
  }
};

// Decodes an uncompressed PSF image; false with the reason when it is not one or is
// cut short. Reads nothing outside [data, data + size).
bool ParsePsf(const uint8_t* data, size_t size, PsfFont* font, std::string* error);

// Reads a PSF file, gunzipping it when it is compressed.
bool ReadPsfFile(const std::string& path, PsfFont* font, std::string* error);

}  // namespace host
