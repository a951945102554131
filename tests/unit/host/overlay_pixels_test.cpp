// The watcher's notices as pixels: the font's bits in ink, a see-through box, the fade.
#include <gtest/gtest.h>

#include "host/watch/overlay_pixels.h"

namespace {

TEST(OverlayPixels, GlyphBitsBecomeInkOnASeeThroughBoxFadedByTheNotice) {
  host::TextGlyphs glyphs;
  for (int y = 0; y < host::kGlyphRows; ++y) glyphs.rows['A'][y] = static_cast<uint8_t>(0x80 >> (y % 8));
  const host::watch::OverlayPixels full = host::watch::DrawOverlay({{"xA", "A"}, 255}, glyphs);
  const int m = host::watch::kOverlayMargin;
  ASSERT_EQ(full.width, 2 * 8 + 2 * m);
  ASSERT_EQ(full.height, 2 * host::kGlyphRows + 2 * m);
  for (int y = 0; y < full.height; ++y) {
    for (int x = 0; x < full.width; ++x) {
      // 'A' at column 1 of line 0 and column 0 of line 1: one diagonal pixel a row.
      const int gy = (y - m) % host::kGlyphRows, line = (y - m) / host::kGlyphRows;
      const int column = line == 0 ? 1 : 0;
      const bool inGlyph = y >= m && y < full.height - m && x >= m + column * 8 && x < m + column * 8 + 8;
      const bool ink = inGlyph && x - m - column * 8 == gy % 8;
      ASSERT_EQ(full.argb[y * full.width + x], ink ? 0xFFFFFFFFu : 0xBF000000u) << x << "," << y;
    }
  }
  const host::watch::OverlayPixels faded = host::watch::DrawOverlay({{"A"}, 100}, glyphs);
  EXPECT_EQ(faded.argb[m * faded.width + m], 0x64FFFFFFu);
  EXPECT_EQ(faded.argb[0], 0x4B000000u);
  EXPECT_EQ(host::watch::DrawOverlay({{"A"}, 0}, glyphs).width, 0);
  EXPECT_EQ(host::watch::DrawOverlay({{}, 255}, glyphs).width, 0);
}

}  // namespace
