/*
 * Paints text cells into an ARGB buffer: Draw compares each cell's look with shown_, repaints only
 * those that differ through DrawCell, and returns their bounding rectangle in pixels.
 */
#include "host/draw/text_renderer.h"

#include <algorithm>

namespace host {

const uint32_t TextRenderer::kPalette[16] = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};

namespace {
// The text mode's refresh: 70.086 frames a second.
constexpr int64_t kFrameNs = 14'268'185;

// Each glyph row byte spread into eight all-ones or all-zero pixel masks, so that a
// row is drawn with plain masking the compiler can vectorise.
struct RowMasks {
  uint32_t bits[256][8];
  constexpr RowMasks() : bits() {
    for (int b = 0; b < 256; ++b)
      for (int x = 0; x < 8; ++x) bits[b][x] = (b & (0x80 >> x)) ? 0xFFFFFFFFu : 0u;
  }
};
constexpr RowMasks kRowMasks;
}  // namespace

// With 14,268,185 ns a frame, 120,000,000 ns is frame 8, which divided by 8 gives 1, odd, so the
// cursor is off then; the blink phase, at 16 frames, is still on.
bool TextRenderer::CursorPhaseOn(int64_t nanoseconds) { return (nanoseconds / kFrameNs / 8) % 2 == 0; }
bool TextRenderer::BlinkPhaseOn(int64_t nanoseconds) { return (nanoseconds / kFrameNs / 16) % 2 == 0; }

void TextRenderer::DrawCell(int row, int column, uint16_t cell, bool hidden, bool cursor, uint32_t* argb,
                            int pitchPixels) const {
  const uint8_t character = cell & 0xFF, attribute = static_cast<uint8_t>(cell >> 8);
  // The background takes only attribute bits 4-6; bit 7 is the blink flag that Draw reads.
  const uint32_t fg = kPalette[attribute & 0x0F], bg = kPalette[(attribute >> 4) & 0x07];
  const uint8_t* glyph = glyphs_.rows[character];
  const bool ninthRepeats = character >= 0xC0 && character <= 0xDF;
  uint32_t* out = argb + row * kCellHeight * pitchPixels + column * kCellWidth;
  for (int y = 0; y < kCellHeight; ++y, out += pitchPixels) {
    if (cursor && y >= kCursorFirstRow && y <= kCursorLastRow) {
      std::fill(out, out + kCellWidth, fg);
      continue;
    }
    const uint8_t bits = hidden ? 0 : glyph[y];
    // A set bit selects the foreground.
    const uint32_t diff = fg ^ bg;
    const uint32_t* mask = kRowMasks.bits[bits];
    // bg ^ ((fg ^ bg) & mask) yields fg where the mask is all ones and bg where it is zero,
    // without a branch per pixel.
    for (int x = 0; x < 8; ++x) out[x] = bg ^ (diff & mask[x]);
    out[8] = bg ^ (diff & (ninthRepeats ? mask[7] : 0u));
  }
}

DirtyRect TextRenderer::Draw(const pc::TextScreen& screen, bool blinkOn, bool cursorOn, uint32_t* argb,
                             int pitchPixels) {
  int top = pc::kTextRows, bottom = -1, left = pc::kTextColumns, right = -1;
  const bool cursorShown = screen.cursorVisible && cursorOn;
  for (int r = 0; r < pc::kTextRows; ++r)
    for (int c = 0; c < pc::kTextColumns; ++c) {
      const uint16_t cell = screen.cells[r][c];
      const bool hidden = (cell & 0x8000) && !blinkOn;
      const bool cursor = cursorShown && r == screen.cursorRow && c == screen.cursorColumn;
      // Packs everything that decides a cell's pixels into one word, so one comparison tells
      // whether it must be drawn again.
      const uint32_t look = cell | (hidden ? 1u << 16 : 0) | (cursor ? 1u << 17 : 0);
      if (valid_ && shown_[r][c] == look) continue;
      shown_[r][c] = look;
      DrawCell(r, c, cell, hidden, cursor, argb, pitchPixels);
      top = std::min(top, r);
      bottom = std::max(bottom, r);
      left = std::min(left, c);
      right = std::max(right, c);
    }
  valid_ = true;
  // Nothing changed gives an empty rectangle; otherwise, say only row 2 column 5 changed, the
  // result is x 45, y 32, 9 wide and 16 high.
  if (bottom < 0) return {};
  return {left * kCellWidth, top * kCellHeight, (right - left + 1) * kCellWidth,
          (bottom - top + 1) * kCellHeight};
}

}  // namespace host
