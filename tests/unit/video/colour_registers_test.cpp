#include "video/colour_registers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/timer.h"
#include "pc/vga.h"
#include "tick/frame_tick.h"

namespace {

using Table = std::array<uint8_t, 768>;

Table CurrentTable() {
  Table table;
  std::copy(pc::ColourTable(), pc::ColourTable() + 768, table.begin());
  return table;
}

class ColourRegisters : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine({.virtualTime = true});
    RasterMarker = 0;
  }
  void TearDown() override {
    RasterMarker = 0;
    pc::StopAllTimers();
  }

  // A varied table with the entries the fade cases name: 0 white, 1 (10, 0, 5).
  Table LoadVariedTable() {
    Table table;
    for (int i = 0; i < 256; ++i) {
      table[3 * i] = static_cast<uint8_t>(i % 64);
      table[3 * i + 1] = static_cast<uint8_t>((i * 5) % 64);
      table[3 * i + 2] = static_cast<uint8_t>(63 - i % 64);
    }
    table[0] = table[1] = table[2] = 63;
    table[3] = 10, table[4] = 0, table[5] = 5;
    for (int i = 0; i < 256; ++i) SetDacEntry(i, table[3 * i], table[3 * i + 1], table[3 * i + 2]);
    return table;
  }

  static Table Lowered(const Table& table, int steps) {
    Table out;
    for (size_t k = 0; k < out.size(); ++k) out[k] = static_cast<uint8_t>(std::max(table[k] - steps, 0));
    return out;
  }

  // A machine started anew in virtual time, in `mode` set through the video BIOS.
  static void FreshMachineInMode(uint16_t mode) {
    pc::ResetMachine({.virtualTime = true});
    pc::Registers regs;
    regs.ax = 0x4F02;
    regs.bx = mode;
    pc::Interrupt(0x10, regs);
  }

  static double RetracesSince(pc::Nanoseconds start) {
    return static_cast<double>(pc::Now() - start) * pc::RefreshRateHz() / 1e9;
  }
};

TEST_F(ColourRegisters, EntriesAreWrittenAndReadBackByTheLowIndexBits) {
  SetDacEntry(200, 1, 2, 3);
  SetDacEntry(256 + 5, 63, 0, 10);
  uint8_t r, g, b;
  GetDacEntry(200, r, g, b);
  EXPECT_EQ((std::array<uint8_t, 3>{r, g, b}), (std::array<uint8_t, 3>{1, 2, 3}));
  GetDacEntry(5, r, g, b);
  EXPECT_EQ((std::array<uint8_t, 3>{r, g, b}), (std::array<uint8_t, 3>{63, 0, 10}));
  GetDacEntry(256 + 200, r, g, b);
  EXPECT_EQ(r, 1);
}

// Read back entry by entry, 256 DacColour entries are the 768 bytes of the table in
// register order, red, green, blue.
TEST_F(ColourRegisters, EntriesReadBackAsDacColoursInRegisterOrder) {
  const Table table = LoadVariedTable();
  DacColour palette[256];
  for (int i = 0; i < 256; ++i) GetDacEntry(i, palette[i].red, palette[i].green, palette[i].blue);
  EXPECT_EQ(sizeof palette, table.size());
  EXPECT_EQ(std::memcmp(palette, table.data(), table.size()), 0);
  EXPECT_EQ(palette[1].red, 10);
  EXPECT_EQ(palette[1].blue, 5);
}

TEST_F(ColourRegisters, BlackPaletteClearsEveryEntry) {
  BlackPalette();
  for (int i = 0; i < 256; ++i) {
    uint8_t r = 1, g = 1, b = 1;
    GetDacEntry(i, r, g, b);
    ASSERT_EQ(r | g | b, 0) << "entry " << i;
  }
}

TEST_F(ColourRegisters, EachFadeStepLowersEveryComponentByOneDownToZero) {
  const Table start = LoadVariedTable();
  // Entry 0 (white) is black after exactly 63 steps, entry 1 (10, 0, 5) is
  // (9, 0, 4) after one and black after ten; the 64th step changes nothing.
  for (int steps = 1; steps <= 64; ++steps) {
    FadeStep();
    ASSERT_EQ(CurrentTable(), Lowered(start, steps)) << "after " << steps << " steps";
  }
  EXPECT_EQ(CurrentTable(), Table{});
}

TEST_F(ColourRegisters, FadeStepStartsFromWhateverTheTableHolds) {
  LoadVariedTable();
  FadeStep();
  SetDacEntry(1, 40, 41, 42);  // something else changes the colour between steps
  FadeStep();
  EXPECT_EQ(CurrentTable()[3], 39);
  EXPECT_EQ(CurrentTable()[5], 41);
}

TEST_F(ColourRegisters, WaitRetraceReturnsAtTheStartOfTheNextRetrace) {
  // At power-on the clock is at 0, inside a retrace: that one is let go.
  ASSERT_NE(pc::InPort(0x3DA) & 8, 0);
  WaitRetrace();
  EXPECT_NE(pc::InPort(0x3DA) & 8, 0);
  EXPECT_NEAR(RetracesSince(0), 1.0, 1e-6);
  WaitRetrace();
  EXPECT_NEAR(RetracesSince(0), 2.0, 1e-6);
}

// After work between two waits (no Idle, so no pulse of that time is seen), the
// wait ends at the start of the first retrace after the work, in 640 x 480 as in
// text mode; a fade after a pause lasts its full 64 retraces.
TEST_F(ColourRegisters, RetraceWaitsAfterWorkCountOnlyRetracesStartingAfterIt) {
  for (uint16_t mode : {uint16_t{0x0101}, uint16_t{0x0003}}) {
    SCOPED_TRACE(mode);
    FreshMachineInMode(mode);
    const pc::Nanoseconds period = static_cast<pc::Nanoseconds>(1e9 / pc::RefreshRateHz());
    auto nextStart = [period](pc::Nanoseconds t, int n) { return (t / period + n) * period; };
    for (pc::Nanoseconds work : {20'000'000, 40'000'000, 300'000'000}) {
      SCOPED_TRACE(work);
      WaitRetrace();
      pc::AdvanceVirtualTimeTo(pc::Now() + work);
      const pc::Nanoseconds start = pc::Now();
      WaitRetrace();
      EXPECT_EQ(pc::Now(), nextStart(start, 1));
      pc::AdvanceVirtualTimeTo(pc::Now() + work);
      const pc::Nanoseconds fadeStart = pc::Now();
      FadeOutRetrace(1);
      EXPECT_EQ(pc::Now(), nextStart(fadeStart, 64));
    }
  }
}

// A wait for the frame tick after a retrace wait, then work that ends inside a
// later retrace: the next retrace wait lets that retrace end and returns at the
// start of the one after it, and a fade started there lasts its full 64 retraces.
TEST_F(ColourRegisters, RetraceWaitsStartedInsideARetraceLetItEndFirst) {
  for (uint16_t mode : {uint16_t{0x0101}, uint16_t{0x0003}}) {
    SCOPED_TRACE(mode);
    FreshMachineInMode(mode);
    pc::StartTimer(60000, FrameTickCallback);
    const pc::Nanoseconds period = static_cast<pc::Nanoseconds>(1e9 / pc::RefreshRateHz());
    auto intoLaterPulse = [period](int later) {
      const pc::Nanoseconds pulse = (pc::Now() / period + later) * period;
      pc::AdvanceVirtualTimeTo(pulse + 500'000);
      return pulse;
    };
    for (int round = 0; round < 30; ++round) {
      SCOPED_TRACE(round);
      WaitRetrace();
      WaitForTick();
      const pc::Nanoseconds pulse = intoLaterPulse(1 + round % 3);
      WaitRetrace();
      EXPECT_EQ(pc::Now(), pulse + period);
    }
    WaitRetrace();
    WaitForTick();
    const pc::Nanoseconds pulse = intoLaterPulse(2);
    FadeOutRetrace(1);
    EXPECT_EQ(pc::Now(), pulse + 64 * period);
    pc::StopAllTimers();
  }
}

TEST_F(ColourRegisters, RetraceFadesWaitTheLowEightBitsOfTheirCount) {
  struct Case {
    const char* name;
    void (*fade)(uint32_t);
    uint32_t count;
    int steps;
    double retraces;
  };
  const Case cases[] = {
      {"step, no wait", FadeStepRetrace, 0, 1, 0},
      {"step, 256 is 0", FadeStepRetrace, 256, 1, 0},
      {"step, two waits", FadeStepRetrace, 2, 1, 2},
      {"step, 258 is 2", FadeStepRetrace, 258, 1, 2},
      {"full fade back to back", FadeOutRetrace, 0, 64, 0},
      {"full fade, 256 is 0", FadeOutRetrace, 256, 64, 0},
      {"full fade, one wait per step", FadeOutRetrace, 1, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::ResetMachine({.virtualTime = true});
    const Table start = LoadVariedTable();
    c.fade(c.count);
    EXPECT_NEAR(RetracesSince(0), c.retraces, 1e-3);  // whole-nanosecond periods
    EXPECT_EQ(CurrentTable(), Lowered(start, c.steps));
  }
}

TEST_F(ColourRegisters, TickFadeWaitsTheLowEightBitsOfItsCountInTicks) {
  const struct {
    uint32_t count;
    uint32_t ticks;
  } cases[] = {{1, 64}, {2, 128}, {256, 0}, {257, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    pc::ResetMachine({.virtualTime = true});
    pc::StartTimer(60000, FrameTickCallback);
    LoadVariedTable();
    const uint32_t before = FrameTick.load();
    FadeOutTick(c.count);
    EXPECT_EQ(FrameTick.load() - before, c.ticks);
    EXPECT_EQ(CurrentTable(), Table{});
  }
}

TEST_F(ColourRegisters, MarkerPaintsColourZeroAroundEachWait) {
  for (uint8_t marker : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(marker));
    pc::ResetMachine({.virtualTime = true});
    RasterMarker = marker;
    LoadVariedTable();
    const uint32_t before = pc::ColourTableChanges();
    FadeStepRetrace(3);
    // The step writes all 256 entries; the marker adds black + blue per wait.
    EXPECT_EQ(pc::ColourTableChanges() - before, 256u + (marker ? 6u : 0u));
    uint8_t r, g, b;
    GetDacEntry(0, r, g, b);
    if (marker) {
      EXPECT_EQ((std::array<uint8_t, 3>{r, g, b}), (std::array<uint8_t, 3>{0, 0, 63}));
      FadeStep();  // reads back the blue the marker left
      GetDacEntry(0, r, g, b);
      EXPECT_EQ((std::array<uint8_t, 3>{r, g, b}), (std::array<uint8_t, 3>{0, 0, 62}));
    } else {
      EXPECT_EQ((std::array<uint8_t, 3>{r, g, b}), (std::array<uint8_t, 3>{62, 62, 62}));
    }
  }
}

TEST_F(ColourRegisters, TickFadeNeverPaintsTheMarker) {
  RasterMarker = 1;
  pc::StartTimer(60000, FrameTickCallback);
  LoadVariedTable();
  const uint32_t before = pc::ColourTableChanges();
  FadeOutTick(1);
  EXPECT_EQ(pc::ColourTableChanges() - before, 64u * 256u);
  EXPECT_EQ(CurrentTable(), Table{});
}

}  // namespace
