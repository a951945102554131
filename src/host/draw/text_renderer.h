// Draws the 80x25 text screen as the VGA shows it in mode 3: 720x400 pixels, cells
// of 9x16 (8 font columns and a ninth that repeats the eighth for the line-drawing
// characters C0h-DFh, else background), the 16 text colours, attribute bit 7 as
// blink, and the cursor as an underline on the cell's rows 13 and 14.
//
// The colours are the attribute controller's standard sixteen (nothing here
// reprograms the text palette), and the cursor's underline spans the whole 9-pixel
// cell, as it does on the VGA in this mode.
//
// Only cells whose look changed since the last Draw are drawn again.
#pragma once
#include <cstdint>

#include "host/draw/text_glyphs.h"
#include "pc/text_screen.h"

namespace host {

struct DirtyRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w == 0 || h == 0; }
};

class TextRenderer {
 public:
  static constexpr int kCellWidth = 9, kCellHeight = 16;
  static constexpr int kWidth = pc::kTextColumns * kCellWidth;  // 720
  static constexpr int kHeight = pc::kTextRows * kCellHeight;   // 400
  static constexpr int kCursorFirstRow = 13, kCursorLastRow = 14;
  // The 16 text colours as 0xAARRGGBB.
  static const uint32_t kPalette[16];

  explicit TextRenderer(const TextGlyphs& glyphs) : glyphs_(glyphs) {}

  // Blinking characters and the cursor are shown while their phase is on. Draws the
  // cells that look different from last time into argb (pitch in pixels) and returns
  // the rectangle that holds them.
  DirtyRect Draw(const pc::TextScreen& screen, bool blinkOn, bool cursorOn, uint32_t* argb, int pitchPixels);
  // The next Draw draws every cell (e.g. the pixels were lost).
  void Invalidate() { valid_ = false; }

  // The phases at a moment: the cursor changes every 8 frames of the 70 Hz text
  // mode, blinking characters every 16.
  static bool CursorPhaseOn(int64_t nanoseconds);
  static bool BlinkPhaseOn(int64_t nanoseconds);

 private:
  void DrawCell(int row, int column, uint16_t cell, bool hidden, bool cursor, uint32_t* argb,
                int pitchPixels) const;

  const TextGlyphs& glyphs_;
  // What each cell shows: the cell word, bit 16 = blinked off, bit 17 = cursor on it.
  uint32_t shown_[pc::kTextRows][pc::kTextColumns] = {};
  bool valid_ = false;
};

}  // namespace host
