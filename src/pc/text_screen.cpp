#include "pc/text_screen.h"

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

void ResetText() {
  ClearText(0x07);
  g_text.cursorVisible = true;
}

}  // namespace pc
