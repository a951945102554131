// Display memory and the 64 KB window onto it (window A at A0000h). The window is
// a fixed buffer: switching banks writes it back to its bank and loads the new
// bank into it, so reads and writes through the window always see display memory.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

constexpr size_t kWindowSize = 65536;
constexpr size_t kDisplayMemorySize = 16 * kWindowSize;  // 1 MiB

// The 640x480x256 screen (mode 101h) in display memory: one byte per pixel, rows
// top to bottom, spread over five banks of which the last holds only 45056 bytes.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr uint32_t kScreenBytes = kScreenWidth * kScreenHeight;
constexpr uint32_t kScreenBanks = (kScreenBytes + kWindowSize - 1) / kWindowSize;
constexpr uint32_t kLastBankBytes = kScreenBytes - (kScreenBanks - 1) * kWindowSize;

uint16_t WindowBank();
void SelectBank(uint16_t bank);  // what int 10h 4F05h does
// Writes the window back, so that DisplayMemory() is current.
void FlushWindow();
const uint8_t* DisplayMemory();
void ClearDisplayMemory();
// Rises whenever the window is flushed with content that differs, or memory is cleared.
uint32_t DisplayMemoryChanges();

}  // namespace pc

// The window at A0000h, under the system's name; the pointer never changes.
extern uint8_t* const ScreenWindow;
