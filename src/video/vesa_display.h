// The 640x480x256 display through the 64 KB window, and the back buffer's way to it.
#pragma once
#include <cstdint>

#include "pc/display.h"

class MemObject;

using pc::kScreenBytes;
using pc::kScreenHeight;
using pc::kScreenWidth;

void SetVideoMode(uint16_t mode);  // int 10h 4F02h
void SetWindow(uint16_t position);  // int 10h 4F05h, window A

// Walks the screen through the window: for each of its banks, starting at
// firstBank, sets the window there and calls visit(offset, bytes) with the screen
// offset the window now shows and how many of its bytes belong to the screen.
template <typename Visit>
void ForEachScreenBank(uint32_t firstBank, Visit visit) {
  for (uint32_t k = 0; k < pc::kScreenBanks; ++k) {
    SetWindow(static_cast<uint16_t>(firstBank + k));
    const uint32_t bytes = k + 1 < pc::kScreenBanks ? pc::kWindowSize : pc::kLastBankBytes;
    visit(k * static_cast<uint32_t>(pc::kWindowSize), bytes);
  }
}
void PresentBackBuffer(const MemObject* backBuffer);
void ClearScreen(uint8_t* window);
void ClearScreenAt(uint8_t* window, uint32_t firstBank);
void FillBankPattern();
