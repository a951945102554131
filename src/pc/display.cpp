#include "pc/display.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "os/write_tracking.h"
#include "pc/machine.h"
#include "pc/vga_internal.h"

namespace {
// Aligned to the pages of memory protection, so that its pages are its own (see
// os/write_tracking.h); a size of whole pages. (Windows' objects allow at most 8 KB.)
alignas(os::kWindowPageBytes) uint8_t g_window[pc::kWindowSize];
static_assert(pc::kWindowSize == os::kTrackedWindowBytes);
}  // namespace

uint8_t* const ScreenWindow = g_window;

namespace pc {
namespace {

std::vector<uint8_t>& Memory() {
  static std::vector<uint8_t> memory(kDisplayMemorySize, 0);
  return memory;
}
uint16_t g_bank = 0;
std::atomic<uint32_t> g_changes{0};
// The change count after the last change of each 4 KB piece of display memory.
constexpr size_t kPieces = kDisplayMemorySize / os::kWindowPageBytes;
uint32_t g_pieceChanged[kPieces] = {};

bool BankExists(uint16_t bank) { return size_t(bank) * kWindowSize < kDisplayMemorySize; }

constexpr uint32_t kAllPages = (1u << (kWindowSize / os::kWindowPageBytes)) - 1;

// Stores the given pages (bit i: bytes from i * os::kWindowPageBytes) of a bank's
// worth (or less) of new content, page by page, so that what did not change is
// only read; counts a change when some byte differs and answers the pages that did.
uint32_t StoreInBank(uint16_t bank, const uint8_t* source, size_t bytes, uint32_t pages = kAllPages) {
  if (!BankExists(bank)) return 0;  // open bus keeps nothing
  uint8_t* destination = Memory().data() + size_t(bank) * kWindowSize;
  uint32_t changed = 0;
  for (size_t offset = 0, page = 0; offset < bytes; offset += os::kWindowPageBytes, ++page) {
    if (!(pages >> page & 1)) continue;
    const size_t n = std::min(os::kWindowPageBytes, bytes - offset);
    if (std::memcmp(destination + offset, source + offset, n) != 0) {
      std::memcpy(destination + offset, source + offset, n);
      changed |= 1u << page;
    }
  }
  if (changed) {
    const uint32_t now = ++g_changes;
    for (size_t page = 0; page < kWindowSize / os::kWindowPageBytes; ++page)
      if (changed >> page & 1)
        g_pieceChanged[size_t(bank) * (kWindowSize / os::kWindowPageBytes) + page] = now;
  }
  return changed;
}

// Writes to the window are tracked once the machine has set it up; a flush before
// that compares all of it.
void TrackWindow() {
  static const bool tracking = os::TrackWindowWrites(g_window);
  (void)tracking;
}

void LoadWindow(uint16_t bank) {
  g_bank = bank;
  TrackWindow();
  os::OpenWindowForLoad();
  if (BankExists(bank))
    std::memcpy(g_window, Memory().data() + size_t(bank) * kWindowSize, kWindowSize);
  else
    std::memset(g_window, 0xFF, kWindowSize);  // open bus
  os::CloseWindowAfterLoad();
}

}  // namespace

uint16_t WindowBank() { return g_bank; }

// Only the pages written since the last flush can differ from the bank.
void FlushWindow() {
  const uint32_t pages = os::TakeWrittenPages();
  if (pages != 0) StoreInBank(g_bank, g_window, kWindowSize, pages);
}

void SelectBank(uint16_t bank) {
  FlushWindow();
  LoadWindow(bank);
}

// The last copy of a whole buffer into display memory, and the change count it
// left: while nothing else has changed display memory since, what the buffer's
// tracking says was not written still equals display memory.
struct BufferCopy {
  const uint8_t* source = nullptr;
  size_t bytes = 0;
  uint16_t firstBank = 0;
  uint32_t changesAfter = 0;
};
BufferCopy g_lastCopy;

// The 4 KB pieces of a bank's part [done, done + part) of the source that one of
// the ranges (sorted, from the source's start) reaches into.
uint32_t PiecesReached(const std::vector<std::pair<size_t, size_t>>& ranges, size_t done, size_t part) {
  uint32_t pieces = 0;
  for (const auto& [from, to] : ranges) {
    if (to <= done || from >= done + part) continue;
    const size_t first = (std::max(from, done) - done) / os::kWindowPageBytes;
    const size_t last = (std::min(to, done + part) - 1 - done) / os::kWindowPageBytes;
    for (size_t piece = first; piece <= last; ++piece) pieces |= 1u << piece;
  }
  return pieces;
}

void CopyThroughBanks(uint16_t firstBank, const uint8_t* source, size_t bytes) {
  EnsurePoweredOn("the video BIOS (SetVideoMode or PresentBackBuffer)");
  if (bytes == 0) return;
  FlushWindow();
  // A tracked back buffer copied to the same place as last time, with display
  // memory untouched since: only what was written into it can differ.
  static std::vector<std::pair<size_t, size_t>> written;
  const bool tracked = os::TakeBufferWrites(source, bytes, &written);
  const bool onlyWritten = tracked && g_lastCopy.source == source && g_lastCopy.bytes == bytes &&
                           g_lastCopy.firstBank == firstBank && g_lastCopy.changesAfter == g_changes.load();
  uint16_t bank = firstBank;
  size_t done = 0, part = 0;
  uint32_t changed = 0;
  for (;; ++bank) {
    part = std::min(kWindowSize, bytes - done);
    changed =
        StoreInBank(bank, source + done, part, onlyWritten ? PiecesReached(written, done, part) : kAllPages);
    if (done + part == bytes) break;
    done += part;
  }
  g_lastCopy = tracked ? BufferCopy{source, bytes, firstBank, g_changes.load()} : BufferCopy{};
  // The window, just flushed, already shows the last bank but for the pages that
  // changed now: only those are loaded into it.
  if (bank == g_bank && BankExists(bank)) {
    if (changed == 0) return;
    os::OpenWindowForLoad();
    for (size_t page = 0; page < kWindowSize / os::kWindowPageBytes; ++page) {
      if (changed >> page & 1)
        std::memcpy(g_window + page * os::kWindowPageBytes,
                    Memory().data() + size_t(bank) * kWindowSize + page * os::kWindowPageBytes,
                    os::kWindowPageBytes);
    }
    os::CloseWindowAfterLoad();
    return;
  }
  LoadWindow(bank);
  // Past display memory the window still holds what was last written into it.
  if (!BankExists(bank)) {
    os::OpenWindowForLoad();
    std::memcpy(g_window, source + done, part);
    os::CloseWindowAfterLoad();
  }
}

const uint8_t* DisplayMemory() { return Memory().data(); }

void ClearDisplayMemory() {
  std::fill(Memory().begin(), Memory().end(), 0);
  std::fill(std::begin(g_pieceChanged), std::end(g_pieceChanged), g_changes.load() + 1);
  if (BankExists(g_bank)) {
    TrackWindow();
    os::OpenWindowForLoad();
    std::memset(g_window, 0, kWindowSize);
    os::CloseWindowAfterLoad();
  }
  ++g_changes;
}

uint32_t DisplayMemoryChanges() { return g_changes.load(); }

std::vector<ScreenRows> ScreenRowsChangedSince(uint32_t since) {
  constexpr size_t kScreenPieces = (kScreenBytes + os::kWindowPageBytes - 1) / os::kWindowPageBytes;
  const uint32_t now = g_changes.load();
  std::vector<ScreenRows> rows;
  for (size_t piece = 0; piece < kScreenPieces; ++piece) {
    // Changed after `since`, counted round the wrap.
    const uint32_t at = g_pieceChanged[piece];
    if (!(at - since - 1 < now - since)) continue;
    const int first = static_cast<int>(piece * os::kWindowPageBytes / kScreenWidth);
    const int end = std::min<int>(
        kScreenHeight,
        static_cast<int>(((piece + 1) * os::kWindowPageBytes + kScreenWidth - 1) / kScreenWidth));
    if (!rows.empty() && rows.back().end >= first)
      rows.back().end = std::max(rows.back().end, end);
    else
      rows.push_back({first, end});
  }
  return rows;
}

void ResetDisplay() {
  g_bank = 0;
  ClearDisplayMemory();
}

}  // namespace pc
