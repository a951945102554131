/*
 * Drives the screen through the VESA BIOS: mode and window moves are int 10h calls, and clearing
 * or filling walks the banks with ForEachScreenBank, which moves the window before each visit, so
 * each visit writes only the bank now shown.
 */
#include "video/vesa_display.h"

#include <cstring>

#include "memory/mem_object.h"
#include "pc/display.h"
#include "pc/interrupts.h"

namespace {

void Fill32(uint8_t* destination, uint8_t value, uint32_t bytes) {
  // Multiplying repeats the byte in all four bytes of the word: 0x05 gives 0x05050505.
  uint32_t word = value * 0x01010101u;
  for (uint32_t i = 0; i < bytes; i += 4) std::memcpy(destination + i, &word, 4);
}

}  // namespace

void SetVideoMode(uint16_t mode) {
  pc::Registers r;
  r.ax = 0x4F02;
  r.bx = mode;
  pc::Interrupt(0x10, r);
}

void SetWindow(uint16_t position) {
  pc::Registers r;
  r.ax = 0x4F05;
  r.bx = 0x0000;  // BH = 0 set position, BL = 0 window A
  r.dx = position;
  pc::Interrupt(0x10, r);
}

void PresentBackBuffer(const MemObject* backBuffer) {
  // A buffer that could not be allocated has nothing to show.
  if (backBuffer == nullptr || backBuffer->MEMData == nullptr || backBuffer->Size < kScreenBytes) return;
  pc::CopyThroughBanks(0, backBuffer->MEMData, kScreenBytes);
}

void ClearScreen(uint8_t* window) { ClearScreenAt(window, 0); }

void ClearScreenAt(uint8_t* window, uint32_t firstBank) {
  ForEachScreenBank(firstBank & 0xFF, [window](uint32_t, uint32_t bytes) { Fill32(window, 0, bytes); });
}

void FillBankPattern() {
  ForEachScreenBank(0, [](uint32_t offset, uint32_t bytes) {
    // The offset is bank k times the window size, so bank 2 gets colour 3.
    const auto value = static_cast<uint8_t>(offset / pc::kWindowSize + 1);
    for (uint32_t i = 0; i < bytes; ++i) ScreenWindow[i] = value;
  });
}
