#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "os/write_tracking.h"
#include "pc/display.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

void SetBank(uint16_t bank) {
  pc::Registers r;
  r.ax = 0x4F05;
  r.dx = bank;
  pc::Interrupt(0x10, r);
  ASSERT_EQ(r.ax, 0x004F);
}

void SetMode(uint16_t mode) {
  pc::Registers r;
  r.ax = 0x4F02;
  r.bx = mode;
  pc::Interrupt(0x10, r);
}

class Display : public ::testing::Test {
 protected:
  void SetUp() override { pc::ResetMachine({.virtualTime = true}); }
};

TEST_F(Display, WindowWritesReachTheirBankAndComeBack) {
  SetMode(0x0101);
  SetBank(2);
  ScreenWindow[5] = 0xAB;
  SetBank(3);
  EXPECT_EQ(ScreenWindow[5], 0);  // another bank
  ScreenWindow[5] = 0xCD;
  SetBank(2);
  EXPECT_EQ(ScreenWindow[5], 0xAB);  // written through the window, read back through it
  pc::FlushWindow();
  EXPECT_EQ(pc::DisplayMemory()[2 * 65536 + 5], 0xAB);
  EXPECT_EQ(pc::DisplayMemory()[3 * 65536 + 5], 0xCD);
}

TEST_F(Display, ModeSetClearsMemoryUnlessBit15) {
  SetMode(0x0101);
  SetBank(1);
  ScreenWindow[0] = 9;
  SetMode(0x8101);  // keep memory
  pc::FlushWindow();
  EXPECT_EQ(pc::DisplayMemory()[65536], 9);
  EXPECT_EQ(ScreenWindow[0], 9);
  SetMode(0x0101);
  EXPECT_EQ(pc::DisplayMemory()[65536], 0);
  EXPECT_EQ(ScreenWindow[0], 0);
}

TEST_F(Display, WindowPastDisplayMemoryKeepsNothing) {
  SetBank(300);
  ScreenWindow[0] = 1;
  EXPECT_EQ(pc::DisplayMemory()[0], 0);
  SetBank(300);
  EXPECT_EQ(ScreenWindow[0], 0xFF);  // open bus
}

// What CopyThroughBanks leaves behind, against the same copy made by moving the
// window over each bank and writing into it.
struct DisplayState {
  std::vector<uint8_t> memory, window;
  uint16_t bank;
  uint32_t changes;
};

DisplayState CopyAfterSetUp(uint16_t startBank, uint16_t firstBank, const std::vector<uint8_t>& source,
                            bool throughTheWindow) {
  pc::ResetMachine({.virtualTime = true});
  SetMode(0x0101);
  for (uint16_t bank = 0; bank < 16; ++bank) {  // old content everywhere
    SetBank(bank);
    std::memset(ScreenWindow, 0x30 + bank, 65536);
  }
  SetBank(startBank);
  ScreenWindow[100] = 0xEE;  // not yet written back
  const uint32_t before = pc::DisplayMemoryChanges();
  if (throughTheWindow) {
    for (size_t done = 0, k = 0; done < source.size(); done += 65536, ++k) {
      SetBank(static_cast<uint16_t>(firstBank + k));
      std::memcpy(ScreenWindow, source.data() + done, std::min<size_t>(65536, source.size() - done));
    }
  } else {
    pc::CopyThroughBanks(firstBank, source.data(), source.size());
  }
  DisplayState state;
  state.window.assign(ScreenWindow, ScreenWindow + 65536);
  state.bank = pc::WindowBank();
  pc::FlushWindow();
  state.changes = pc::DisplayMemoryChanges() - before;
  state.memory.assign(pc::DisplayMemory(), pc::DisplayMemory() + pc::kDisplayMemorySize);
  return state;
}

TEST(DisplayCopy, CopyThroughBanksLeavesWhatTheWindowWalkLeaves) {
  struct Case {
    uint16_t startBank, firstBank;
    size_t bytes;
    uint8_t fill;  // 0 copies each bank's old content back: nothing changes
  };
  const Case cases[] = {
      {0, 0, 307200, 0x11},   // a whole screen, window dirty on its first bank
      {4, 0, 307200, 0x11},   // window dirty on the last bank, beyond the screen too
      {9, 5, 307200, 0x22},   // a second screen, window elsewhere
      {2, 13, 200000, 0x33},  // runs past the last bank into open bus
      {3, 1, 65536, 0x44},    // exactly one bank
      {0, 0, 307200, 0},      // the same content again: no change counted
      {4, 0, 307200, 0},      // the same, the window already on the last bank
      {7, 20, 70000, 0x55},   // wholly past display memory
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> source(c.bytes);
    for (size_t i = 0; i < c.bytes; ++i)
      source[i] = c.fill != 0 ? uint8_t(c.fill + i * 7 + i / 640) : uint8_t(0x30 + c.firstBank + i / 65536);
    const DisplayState walked = CopyAfterSetUp(c.startBank, c.firstBank, source, true);
    const DisplayState copied = CopyAfterSetUp(c.startBank, c.firstBank, source, false);
    EXPECT_EQ(copied.bank, walked.bank) << c.firstBank;
    EXPECT_EQ(copied.changes, walked.changes) << c.firstBank;
    EXPECT_TRUE(copied.window == walked.window) << c.firstBank;
    EXPECT_TRUE(copied.memory == walked.memory) << c.firstBank;
  }
}

TEST_F(Display, UnknownModeFailsAndKeepsTheMode) {
  pc::Registers r;
  r.ax = 0x4F02;
  r.bx = 0x0105;
  pc::Interrupt(0x10, r);
  EXPECT_EQ(r.ax, 0x014F);
  EXPECT_EQ(pc::CurrentMode(), 0x0003);
}

}  // namespace

// Writes through the window reach display memory at the next flush, which counts a
// change only when some byte differs: writes on one page, on pages far apart, at
// the last byte, a byte written with the value it had, and nothing written.
TEST_F(Display, FlushTakesEveryWriteAndCountsOnlyRealChanges) {
  struct Case {
    const char* what;
    std::vector<size_t> offsets;
    bool sameValue;
  } cases[] = {
      {"one byte", {5}, false},
      {"pages apart", {4095, 4096, 40000, 65535}, false},
      {"every page",
       {0, 4096, 8192, 12288, 16384, 20480, 24576, 28672, 32768, 36864, 40960, 45056, 49152, 53248, 57344,
        61440},
       false},
      {"the old value again", {300, 50000}, true},
      {"nothing", {}, false},
  };
  SetMode(0x0101);
  SetBank(1);
  uint8_t value = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::FlushWindow();
    const uint32_t before = pc::DisplayMemoryChanges();
    for (size_t offset : c.offsets) ScreenWindow[offset] = c.sameValue ? ScreenWindow[offset] : value++;
    pc::FlushWindow();
    EXPECT_EQ(pc::DisplayMemoryChanges() - before, (c.offsets.empty() || c.sameValue) ? 0u : 1u);
    EXPECT_EQ(std::memcmp(pc::DisplayMemory() + pc::kWindowSize, ScreenWindow, pc::kWindowSize), 0);
  }
}

// The tests here run with the window tracked where the platform can (as the intro
// does); the page's build covers the comparing flushes.
[[maybe_unused]] const bool kWriteTrackingAllowed = (os::AllowWriteTracking(), true);

// Where the platform tracks writes to the window, a flush hands over exactly the pages
// written since the last one, and the window's own loads note nothing.
TEST_F(Display, TrackedWindowNamesTheWrittenPages) {
  SetMode(0x0101);
  pc::FlushWindow();
  if (os::TakeWrittenPages() == 0xFFFFu) GTEST_SKIP() << "writes to the window are not tracked here";
  EXPECT_EQ(os::TakeWrittenPages(), 0u);
  ScreenWindow[3 * 4096 + 17] = 9;
  ScreenWindow[9 * 4096] = 9;
  ScreenWindow[9 * 4096 + 4095] = 9;
  EXPECT_EQ(os::TakeWrittenPages(), (1u << 3) | (1u << 9));
  EXPECT_EQ(os::TakeWrittenPages(), 0u);
  ScreenWindow[3 * 4096] = 10;  // tracked again after being taken
  EXPECT_EQ(os::TakeWrittenPages(), 1u << 3);
  SetBank(2);
  EXPECT_EQ(os::TakeWrittenPages(), 0u);
}

// A fault outside the window is not the tracking's: the program still ends on it.
TEST_F(Display, AFaultElsewhereStillEndsTheProgram) {
  SetMode(0x0101);
  EXPECT_DEATH(
      {
        volatile uint8_t* nowhere = nullptr;
        *nowhere = 1;
      },
      "");
}

// A tracked back buffer presented each frame: whatever is written into it, at its
// edges (pages shared with other memory), in its middle, long after the last
// write (its pages read-only again) or while display memory was changed behind
// its back, the present leaves display memory equal to it and counts a change
// exactly when something differs.
TEST_F(Display, TrackedBackBufferIsPresentedExactly) {
  SetMode(0x0101);
  // Off the page boundaries on purpose, as a heap buffer is.
  std::vector<uint8_t> storage(pc::kScreenBytes + 8192);
  uint8_t* buffer = storage.data() + (4096 - reinterpret_cast<uintptr_t>(storage.data()) % 4096) + 100;
  std::fill(buffer, buffer + pc::kScreenBytes, 3);
  if (!os::TrackBufferWrites(buffer, pc::kScreenBytes)) GTEST_SKIP() << "writes are not tracked here";
  struct Frame {
    const char* what;
    std::vector<size_t> writes;  // offsets written with a new value
    bool sameValue;              // the writes store what is already there
    int quietFramesBefore;       // presents with nothing written, before this one
    bool behindItsBack;          // display memory changed through the window before
    bool changes;
  } frames[] = {
      {"first present", {}, false, 0, false, true},
      {"nothing", {}, false, 0, false, false},
      {"the head edge", {0, 50}, false, 0, false, true},
      {"the middle, twice the same page", {70000, 70001}, false, 0, false, true},
      {"the last byte", {pc::kScreenBytes - 1}, false, 0, false, true},
      {"a page read-only again", {150000}, false, 40, false, true},
      {"the same value again", {150000}, true, 0, false, false},
      {"memory changed behind it", {}, false, 0, true, true},
      {"both", {200000}, false, 20, true, true},
  };
  uint8_t value = 10;
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.what);
    for (int i = 0; i < f.quietFramesBefore; ++i) pc::CopyThroughBanks(0, buffer, pc::kScreenBytes);
    if (f.behindItsBack) {
      SetBank(1);
      ScreenWindow[123] ^= 0xFF;
      ScreenWindow[40000] ^= 0xFF;
    }
    for (size_t offset : f.writes) buffer[offset] = f.sameValue ? buffer[offset] : value;
    ++value;
    const uint32_t before = pc::DisplayMemoryChanges();
    pc::CopyThroughBanks(0, buffer, pc::kScreenBytes);
    EXPECT_EQ(pc::DisplayMemoryChanges() != before, f.changes);
    EXPECT_EQ(std::memcmp(pc::DisplayMemory(), buffer, pc::kScreenBytes), 0);
  }
  // Quiet for long enough, a present looks at nothing but the two edge pages.
  for (int i = 0; i < 40; ++i) pc::CopyThroughBanks(0, buffer, pc::kScreenBytes);
  std::vector<std::pair<size_t, size_t>> ranges;
  ASSERT_TRUE(os::TakeBufferWrites(buffer, pc::kScreenBytes, &ranges));
  const size_t head = 4096 - 100, tail = (pc::kScreenBytes - head) % 4096;
  EXPECT_EQ(ranges,
            (std::vector<std::pair<size_t, size_t>>{{0, head}, {pc::kScreenBytes - tail, pc::kScreenBytes}}));
  buffer[head + 5 * 4096 + 7] = 1;
  ASSERT_TRUE(os::TakeBufferWrites(buffer, pc::kScreenBytes, &ranges));
  EXPECT_EQ(ranges,
            (std::vector<std::pair<size_t, size_t>>{
                {0, head}, {head + 5 * 4096, head + 6 * 4096}, {pc::kScreenBytes - tail, pc::kScreenBytes}}));
  EXPECT_FALSE(os::TakeBufferWrites(buffer + 1, pc::kScreenBytes - 1, &ranges));  // not the tracked buffer
  os::StopTrackingBuffer();
  buffer[head + 9 * 4096] = 2;  // writable throughout again
  EXPECT_FALSE(os::TakeBufferWrites(buffer, pc::kScreenBytes, &ranges));
}

// A page stays writable for 16 quiet presents after its last caught write, then is
// read-only again: a write that lands while it is still writable is uncaught, so the
// present that protects the page must still copy it, and the one after any later.
TEST_F(Display, AWriteBeforeThePageTurnsReadOnlyIsStillPresented) {
  SetMode(0x0101);
  std::vector<uint8_t> storage(pc::kScreenBytes + 8192);
  uint8_t* buffer = storage.data() + (4096 - reinterpret_cast<uintptr_t>(storage.data()) % 4096);
  std::fill(buffer, buffer + pc::kScreenBytes, 3);
  if (!os::TrackBufferWrites(buffer, pc::kScreenBytes)) GTEST_SKIP() << "writes are not tracked here";
  const size_t at = 30 * 4096 + 11;
  uint8_t value = 10;
  // Quiet presents between the caught write and the uncaught one: the 15th leaves
  // the page writable for one present more, the one that protects it.
  for (int quiet : {1, 14, 15, 16, 17}) {
    SCOPED_TRACE(quiet);
    for (int i = 0; i < 40; ++i) pc::CopyThroughBanks(0, buffer, pc::kScreenBytes);  // read-only again
    buffer[at] = value++;                                                            // caught
    pc::CopyThroughBanks(0, buffer, pc::kScreenBytes);
    for (int i = 0; i < quiet; ++i) pc::CopyThroughBanks(0, buffer, pc::kScreenBytes);
    buffer[at] = value++;
    pc::CopyThroughBanks(0, buffer, pc::kScreenBytes);
    EXPECT_EQ(pc::DisplayMemory()[at], buffer[at]);
    buffer[at + 1] = value++;  // after the protecting present: caught
    pc::CopyThroughBanks(0, buffer, pc::kScreenBytes);
    EXPECT_EQ(std::memcmp(pc::DisplayMemory(), buffer, pc::kScreenBytes), 0);
  }
  os::StopTrackingBuffer();
}

// The rows a presenter must draw again: the 4 KB pieces that changed since it last
// looked, as rows of the screen, neighbours joined; nothing for an unchanged copy,
// everything after a clear.
TEST_F(Display, ChangedRowsAreThePiecesThatChanged) {
  SetMode(0x0101);
  std::vector<uint8_t> screen(pc::kScreenBytes, 7);
  pc::CopyThroughBanks(0, screen.data(), screen.size());
  struct Case {
    const char* what;
    std::vector<size_t> offsets;  // bytes of the screen changed
    std::vector<pc::ScreenRows> rows;
  } cases[] = {
      {"nothing", {}, {}},
      {"the first byte", {0}, {{0, 7}}},  // piece 0: bytes 0..4095, rows 0..6
      {"two pieces apart", {5000, 300000}, {{6, 13}, {467, 474}}},
      {"neighbouring pieces", {4095, 4096, 8192}, {{0, 20}}},
      {"a bank's first piece", {65536}, {{102, 109}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t since = pc::DisplayMemoryChanges();
    for (size_t offset : c.offsets) ++screen[offset];
    pc::CopyThroughBanks(0, screen.data(), screen.size());
    EXPECT_EQ(pc::ScreenRowsChangedSince(since), c.rows);
    EXPECT_TRUE(pc::ScreenRowsChangedSince(pc::DisplayMemoryChanges()).empty());
  }
  const uint32_t since = pc::DisplayMemoryChanges();
  pc::ClearDisplayMemory();
  EXPECT_EQ(pc::ScreenRowsChangedSince(since), (std::vector<pc::ScreenRows>{{0, 480}}));
}
