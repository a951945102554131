// The 80x25 colour text screen at B8000h: character (code page 437) + attribute.
#pragma once
#include <cstddef>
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

// Console output as DOS shows it: each byte written at the cursor, which moves on;
// line feed starts a new line (the C library sends it as CR LF), carriage return
// goes to column 0, backspace one column back, tab to the next multiple of 8, bell
// makes no mark. Past the last row the screen scrolls up. Characters keep the
// attribute of the cell they land on.
void WriteTeletype(const char* bytes, size_t count);

}  // namespace pc
