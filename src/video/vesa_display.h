/// @file
/// @brief The 640x480x256 display through the 64 KB window, and the back buffer's way to it.
#pragma once
#include <cstdint>

#include "pc/display.h"

class MemObject;

using pc::kScreenBytes;
using pc::kScreenHeight;
using pc::kScreenWidth;

/// Sets a video mode through the VESA BIOS (int 10h 4F02h): 0x101 for 640 x 480 with
/// 256 colours (a window opens), 3 for 80 x 25 text (it closes). Display memory is
/// cleared unless bit 15 of mode is set. Other modes are refused and change nothing.
void SetVideoMode(uint16_t mode);
/// Moves the 64 KB window to a bank of display memory (int 10h 4F05h, window A).
void SetWindow(uint16_t position);

/// Walks the screen through the window: for each of its banks, starting at
/// firstBank, sets the window there and calls visit(offset, bytes) with the screen
/// offset the window now shows and how many of its bytes belong to the screen.
template <typename Visit>
void ForEachScreenBank(uint32_t firstBank, Visit visit) {
  for (uint32_t k = 0; k < pc::kScreenBanks; ++k) {
    SetWindow(static_cast<uint16_t>(firstBank + k));
    const uint32_t bytes = k + 1 < pc::kScreenBanks ? pc::kWindowSize : pc::kLastBankBytes;
    visit(k * static_cast<uint32_t>(pc::kWindowSize), bytes);
  }
}
/// Copies a 640 x 480 back buffer (307200 bytes, one colour number per pixel) to the
/// screen through the window, bank by bank, and leaves the window at bank 4. A null
/// buffer, a missing block or one smaller than 307200 bytes shows nothing.
void PresentBackBuffer(const MemObject* backBuffer);
/// Sets the whole screen to colour 0 through window (ScreenWindow).
void ClearScreen(uint8_t* window);
/// Sets a screen's worth of display memory to colour 0, starting at bank firstBank
/// (low 8 bits): a second screen starts at bank 5.
void ClearScreenAt(uint8_t* window, uint32_t firstBank);
/// Fills each bank of the screen with its number plus 1 (colours 1 to 5): a test
/// picture that shows where the banks meet.
void FillBankPattern();
