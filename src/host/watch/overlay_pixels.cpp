/*
 * Lays the notice's lines into a box sized by the longest line and the line count, fills it with
 * translucent black and sets each lit glyph pixel to white at the notice's opacity.
 */
#include "host/watch/overlay_pixels.h"

#include <algorithm>

namespace host::watch {

OverlayPixels DrawOverlay(const Shown& shown, const TextGlyphs& glyphs) {
  OverlayPixels out;
  if (shown.lines.empty() || shown.alpha <= 0) return out;
  size_t columns = 0;
  for (const std::string& line : shown.lines) columns = std::max(columns, line.size());
  out.width = static_cast<int>(columns) * 8 + 2 * kOverlayMargin;
  out.height = static_cast<int>(shown.lines.size()) * kGlyphRows + 2 * kOverlayMargin;
  // A box three quarters opaque, so the picture still shows through; white text.
  const uint32_t box = static_cast<uint32_t>(shown.alpha * 3 / 4) << 24;
  const uint32_t ink = static_cast<uint32_t>(shown.alpha) << 24 | 0xFFFFFF;
  out.argb.assign(static_cast<size_t>(out.width) * out.height, box);
  for (size_t row = 0; row < shown.lines.size(); ++row) {
    const std::string& line = shown.lines[row];
    for (size_t column = 0; column < line.size(); ++column) {
      // The byte is read unsigned so characters above 127 index the upper half; each row byte's
      // top bit is the leftmost pixel.
      const uint8_t* bits = glyphs.rows[static_cast<uint8_t>(line[column])];
      const int x0 = kOverlayMargin + static_cast<int>(column) * 8;
      const int y0 = kOverlayMargin + static_cast<int>(row) * kGlyphRows;
      for (int y = 0; y < kGlyphRows; ++y)
        for (int x = 0; x < 8; ++x)
          if (bits[y] & (0x80 >> x)) out.argb[static_cast<size_t>(y0 + y) * out.width + x0 + x] = ink;
    }
  }
  return out;
}

}  // namespace host::watch
