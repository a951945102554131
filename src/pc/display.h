/// @file
/// @brief Display memory and the 64 KB window onto it (window A at A0000h). The window is
/// a fixed buffer: switching banks writes it back to its bank and loads the new
/// bank into it, so reads and writes through the window always see display memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

constexpr size_t kWindowSize = 65536;                    ///< bytes in the window and in one bank
constexpr size_t kDisplayMemorySize = 16 * kWindowSize;  ///< 1 MiB

/// @name The 640x480x256 screen
/// Mode 101h in display memory: one byte per pixel, rows top to bottom, spread over
/// five banks of which the last holds only 45056 bytes.
/// @{
constexpr int kScreenWidth = 640;                                ///< pixels per row (and bytes per row)
constexpr int kScreenHeight = 480;                               ///< rows
constexpr uint32_t kScreenBytes = kScreenWidth * kScreenHeight;  ///< 307200
constexpr uint32_t kScreenBanks = (kScreenBytes + kWindowSize - 1) / kWindowSize;     ///< 5
constexpr uint32_t kLastBankBytes = kScreenBytes - (kScreenBanks - 1) * kWindowSize;  ///< 45056
/// @}

/// The bank the window shows now (0..15).
uint16_t WindowBank();
/// Moves the window to bank (what int 10h 4F05h does), writing the old bank back
/// first. A bank past the last (15) reads as 0xFF, as an open bus does.
void SelectBank(uint16_t bank);
/// Writes the window back, so that DisplayMemory() is current.
void FlushWindow();
/// Copies bytes from source into display memory from the start of bank firstBank on,
/// leaving the window at the bank of the last byte: the same memory, window and
/// change count as moving the window to each bank in turn and copying into it, but
/// no bank is loaded into the window only to be overwritten.
void CopyThroughBanks(uint16_t firstBank, const uint8_t* source, size_t bytes);
/// All 1 MiB of display memory, read-only; call FlushWindow first for the window's
/// latest writes.
const uint8_t* DisplayMemory();
/// Sets all of display memory and the window to 0.
void ClearDisplayMemory();
/// Rises whenever the window is flushed with content that differs, or memory is cleared.
uint32_t DisplayMemoryChanges();
/// Rows [first, end) of the 640x480 screen at the start of display memory.
struct ScreenRows {
  int first;                                           ///< the first row
  int end;                                             ///< one past the last row
  bool operator==(const ScreenRows&) const = default;  ///< the same rows
};
/// The rows of the screen that changed since DisplayMemoryChanges() answered
/// `since` (in 4 KB pieces of display memory, so a little more than the bytes that
/// changed), top to bottom, neighbouring pieces joined.
std::vector<ScreenRows> ScreenRowsChangedSince(uint32_t since);

}  // namespace pc

/// The window at A0000h, under the system's name; the pointer never changes.
extern uint8_t* const ScreenWindow;
