// The text screen as pixels, computed per pixel straight from the VGA's rules
// (cell, glyph row and column, ninth column, blink, cursor), for comparing with
// what the renderer and the window show.
#pragma once
#include <cstdint>
#include <vector>

#include "host/draw/text_glyphs.h"
#include "pc/text_screen.h"

inline std::vector<uint32_t> TextReference(const host::TextGlyphs& glyphs, const pc::TextScreen& s,
                                           bool blinkOn, bool cursorOn) {
  static const uint32_t rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  std::vector<uint32_t> out(720 * 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 720; ++x) {
      const int row = y / 16, column = x / 9, line = y % 16, dot = x % 9;
      const uint16_t cell = s.cells[row][column];
      const int ch = cell & 0xFF, fg = (cell >> 8) & 15, bg = (cell >> 12) & 7;
      const bool blinking = cell & 0x8000;
      bool ink;
      if (dot < 8)
        ink = glyphs.rows[ch][line] >> (7 - dot) & 1;
      else
        ink = ch >= 0xC0 && ch <= 0xDF && (glyphs.rows[ch][line] & 1);
      if (blinking && !blinkOn) ink = false;
      if (cursorOn && s.cursorVisible && row == s.cursorRow && column == s.cursorColumn &&
          (line == 13 || line == 14))
        ink = true;
      out[y * 720 + x] = 0xFF000000u | rgb[ink ? fg : bg];
    }
  return out;
}
