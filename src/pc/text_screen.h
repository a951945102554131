// The 80x25 colour text screen at B8000h: character (code page 437) + attribute.
#pragma once
#include <cstdint>

namespace pc {

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

struct TextScreen {
  uint16_t cells[kTextRows][kTextColumns];  // attribute << 8 | character
  int cursorRow = 0, cursorColumn = 0;
  bool cursorVisible = true;
};

TextScreen& Text();
// Hosts redraw when this moves; writers call MarkTextChanged after drawing.
uint32_t TextChanges();
void MarkTextChanged();
void ClearText(uint8_t attribute);

}  // namespace pc
