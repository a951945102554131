/*
 * Holds the text screen's cells and cursor, and writes console bytes to it as teletype output that
 * scrolls past the last row. An atomic counter, bumped once per ClearText or non-empty
 * WriteTeletype, tells hosts when to redraw.
 */
#include "pc/text_screen.h"

#include <algorithm>
#include <atomic>

#include "pc/vga_internal.h"

namespace pc {
namespace {
TextScreen g_text;
std::atomic<uint32_t> g_textChanges{0};
}  // namespace

TextScreen& Text() { return g_text; }
uint32_t TextChanges() { return g_textChanges.load(); }
void MarkTextChanged() { ++g_textChanges; }

void ClearText(uint8_t attribute) {
  for (auto& row : g_text.cells)
    for (auto& cell : row) cell = static_cast<uint16_t>(attribute << 8 | ' ');
  g_text.cursorRow = g_text.cursorColumn = 0;
  MarkTextChanged();
}

namespace {

void NewLine(TextScreen& text) {
  text.cursorColumn = 0;
  // Past the last row the cursor stays on row 24, rows 1 to 24 move up one, and the bottom row
  // becomes blanks with attribute 07h.
  if (++text.cursorRow < kTextRows) return;
  text.cursorRow = kTextRows - 1;
  for (int r = 1; r < kTextRows; ++r)
    for (int c = 0; c < kTextColumns; ++c) text.cells[r - 1][c] = text.cells[r][c];
  for (auto& cell : text.cells[kTextRows - 1]) cell = 0x0700 | ' ';
}

void PutCharacter(TextScreen& text, uint8_t c) {
  uint16_t& cell = text.cells[text.cursorRow][text.cursorColumn];
  cell = static_cast<uint16_t>((cell & 0xFF00) | c);
  if (++text.cursorColumn == kTextColumns) NewLine(text);
}

}  // namespace

void WriteTeletype(const char* bytes, size_t count) {
  TextScreen& text = g_text;
  // Text() hands out the cursor for writing, so it is clamped into the grid before it indexes
  // cells.
  text.cursorRow = std::clamp(text.cursorRow, 0, kTextRows - 1);
  text.cursorColumn = std::clamp(text.cursorColumn, 0, kTextColumns - 1);
  for (size_t i = 0; i < count; ++i) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    switch (c) {
      case '\n': NewLine(text); break;
      case '\r': text.cursorColumn = 0; break;
      case '\b':
        if (text.cursorColumn > 0) --text.cursorColumn;
        break;
      case '\a': break;
      case '\t':
        // At least one space is always written: from column 3 the cursor goes to 8, and from
        // column 8 to 16.
        do PutCharacter(text, ' ');
        while (text.cursorColumn % 8 != 0);
        break;
      default: PutCharacter(text, c); break;
    }
  }
  if (count) MarkTextChanged();
}

void ResetText() {
  ClearText(0x07);
  g_text.cursorVisible = true;
}

}  // namespace pc
