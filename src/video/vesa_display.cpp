#include "video/vesa_display.h"

#include <cstring>

#include "pc/display.h"
#include "pc/interrupts.h"
#include "memory/mem_object.h"

namespace {

constexpr uint32_t kWindowBytes = 65536;
constexpr uint32_t kLastBankBytes = 0xB000;  // 307200 - 4 * 65536

void Fill32(uint8_t* destination, uint8_t value, uint32_t bytes) {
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
  if (backBuffer == nullptr || backBuffer->MEMData == nullptr || backBuffer->Size < kScreenBytes)
    return;
  const uint8_t* source = backBuffer->MEMData;
  for (uint16_t bank = 0; bank < 4; ++bank) {
    SetWindow(bank);
    std::memcpy(ScreenWindow, source + bank * kWindowBytes, kWindowBytes);
  }
  SetWindow(4);
  std::memcpy(ScreenWindow, source + 4 * kWindowBytes, kLastBankBytes);
}

void ClearScreen(uint8_t* window) { ClearScreenAt(window, 0); }

void ClearScreenAt(uint8_t* window, uint32_t firstBank) {
  uint32_t bank = firstBank & 0xFF;
  for (uint32_t k = 0; k < 4; ++k) {
    SetWindow(static_cast<uint16_t>(bank + k));
    Fill32(window, 0, kWindowBytes);
  }
  SetWindow(static_cast<uint16_t>(bank + 4));
  Fill32(window, 0, kLastBankBytes);
}

void FillBankPattern() {
  for (uint16_t bank = 0; bank < 5; ++bank) {
    SetWindow(bank);
    uint32_t bytes = bank < 4 ? kWindowBytes : kLastBankBytes;
    for (uint32_t i = 0; i < bytes; ++i) ScreenWindow[i] = static_cast<uint8_t>(bank + 1);
  }
}
