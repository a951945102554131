#include "pc/display.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "pc/vga_internal.h"

namespace {
alignas(64) uint8_t g_window[pc::kWindowSize];
}

uint8_t* const ScreenWindow = g_window;

namespace pc {
namespace {

std::vector<uint8_t>& Memory() {
  static std::vector<uint8_t> memory(kDisplayMemorySize, 0);
  return memory;
}
uint16_t g_bank = 0;
std::atomic<uint32_t> g_changes{0};

bool BankExists(uint16_t bank) { return size_t(bank) * kWindowSize < kDisplayMemorySize; }

}  // namespace

uint16_t WindowBank() { return g_bank; }

void FlushWindow() {
  // A window past the end of display memory shows nothing and keeps nothing.
  if (!BankExists(g_bank)) return;
  uint8_t* bank = Memory().data() + size_t(g_bank) * kWindowSize;
  if (std::memcmp(bank, g_window, kWindowSize) != 0) {
    std::memcpy(bank, g_window, kWindowSize);
    ++g_changes;
  }
}

void SelectBank(uint16_t bank) {
  FlushWindow();
  g_bank = bank;
  if (BankExists(bank))
    std::memcpy(g_window, Memory().data() + size_t(bank) * kWindowSize, kWindowSize);
  else
    std::memset(g_window, 0xFF, kWindowSize);  // open bus
}

const uint8_t* DisplayMemory() { return Memory().data(); }

void ClearDisplayMemory() {
  std::fill(Memory().begin(), Memory().end(), 0);
  if (BankExists(g_bank)) std::memset(g_window, 0, kWindowSize);
  ++g_changes;
}

uint32_t DisplayMemoryChanges() { return g_changes.load(); }

void ResetDisplay() {
  g_bank = 0;
  ClearDisplayMemory();
}

}  // namespace pc
