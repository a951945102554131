#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "pc/clock.h"
#include "pc/host.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/vga.h"

namespace {

class Vga : public ::testing::Test {
 protected:
  void SetUp() override { pc::ResetMachine({.virtualTime = true}); }
};

TEST_F(Vga, WritesAutoIncrementAcrossEntry255AndKeepSixBits) {
  pc::OutPort(0x3C8, 255);
  const uint8_t values[] = {0xFF, 1, 2, 3, 4, 5};  // entry 255, then entry 0
  for (uint8_t v : values) pc::OutPort(0x3C9, v);
  const uint8_t* table = pc::ColourTable();
  EXPECT_EQ(table[255 * 3 + 0], 0x3F);
  EXPECT_EQ(table[255 * 3 + 1], 1);
  EXPECT_EQ(table[255 * 3 + 2], 2);
  EXPECT_EQ(table[0], 3);
  EXPECT_EQ(table[1], 4);
  EXPECT_EQ(table[2], 5);
}

TEST_F(Vga, EntryChangesOnlyAfterThirdTransfer) {
  pc::OutPort(0x3C8, 7);
  uint32_t before = pc::ColourTableChanges();
  pc::OutPort(0x3C9, 10);
  pc::OutPort(0x3C9, 20);
  EXPECT_EQ(pc::ColourTableChanges(), before);
  pc::OutPort(0x3C9, 30);
  EXPECT_EQ(pc::ColourTableChanges(), before + 1);
}

TEST_F(Vga, ReadsAutoIncrementFromReadIndex) {
  pc::OutPort(0x3C8, 254);
  for (uint8_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9}) pc::OutPort(0x3C9, v);  // 254, 255, 0
  pc::OutPort(0x3C7, 254);
  uint8_t got[9];
  for (auto& g : got) g = pc::InPort(0x3C9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], i + 1);
}

// The DAC state register reads 00h after the program wrote entries, 03h after it
// read them.
TEST_F(Vga, DacStateTellsWhetherTheLastCycleWasAReadOrAWrite) {
  pc::OutPort(0x3C8, 10);
  for (uint8_t v : {1, 2, 3}) pc::OutPort(0x3C9, v);
  EXPECT_EQ(pc::InPort(0x3C7), 0x00);
  pc::OutPort(0x3C7, 10);
  for (int i = 0; i < 3; ++i) pc::InPort(0x3C9);
  EXPECT_EQ(pc::InPort(0x3C7), 0x03);
  pc::OutPort(0x3C8, 11);
  for (uint8_t v : {4, 5, 6}) pc::OutPort(0x3C9, v);
  EXPECT_EQ(pc::InPort(0x3C7), 0x00);
}

// A level widens with its two top bits repeated into the low ones, so the ends of
// the scale are 0 and 255 and its steps stay even.
TEST_F(Vga, LevelsWidenToEightBitsWithTheTopBitsRepeated) {
  const int expected[][2] = {{0, 0}, {1, 4}, {15, 60}, {16, 65}, {31, 125}, {32, 130}, {62, 251}, {63, 255}};
  for (auto [level, eight] : expected) EXPECT_EQ(pc::DacLevel8(uint8_t(level)), eight) << "level " << level;

  // The whole table widens in place: entry 9 holds (0, 1, 31), entry 200 (32, 62, 63).
  pc::OutPort(0x3C8, 9);
  for (uint8_t v : {0, 1, 31}) pc::OutPort(0x3C9, v);
  pc::OutPort(0x3C8, 200);
  for (uint8_t v : {32, 62, 63}) pc::OutPort(0x3C9, v);
  uint8_t rgb[256 * 3];
  pc::ColourTableRgb8(rgb);
  EXPECT_EQ(std::vector<uint8_t>(rgb + 9 * 3, rgb + 10 * 3), (std::vector<uint8_t>{0, 4, 125}));
  EXPECT_EQ(std::vector<uint8_t>(rgb + 200 * 3, rgb + 201 * 3), (std::vector<uint8_t>{130, 251, 255}));
}

TEST_F(Vga, UnmappedPortReadsFF) {
  EXPECT_EQ(pc::InPort(0x2F8), 0xFF);
  pc::OutPort(0x2F8, 0x12);  // ignored, no crash
  EXPECT_EQ(pc::InPort(0x2F8), 0xFF);
}

// Measures the retrace from port 3DAh the way a program would: the time between two
// rising edges of bit 3, and how long the bit stays high.
struct RetraceTiming {
  pc::Nanoseconds period, high;
};

RetraceTiming MeasureRetrace() {
  auto bit = [] { return (pc::InPort(0x3DA) & 8) != 0; };
  auto step = [] { pc::AdvanceVirtualTimeTo(pc::NextRetraceEdge(pc::Now())); };
  while (bit()) step();
  while (!bit()) step();
  pc::Nanoseconds rise = pc::Now();
  while (bit()) step();
  pc::Nanoseconds fall = pc::Now();
  while (!bit()) step();
  return {pc::Now() - rise, fall - rise};
}

TEST_F(Vga, RetraceFollowsTheModesRefreshRate) {
  RetraceTiming text = MeasureRetrace();
  EXPECT_NEAR(1e9 / double(text.period), 70.086, 0.01);
  EXPECT_GT(text.high, 500'000);  // a blanking interval, not a glitch
  EXPECT_LT(text.high, text.period / 4);

  pc::Registers r;
  r.ax = 0x4F02;
  r.bx = 0x0101;
  pc::Interrupt(0x10, r);
  EXPECT_EQ(r.ax, 0x004F);
  RetraceTiming graphics = MeasureRetrace();
  EXPECT_NEAR(1e9 / double(graphics.period), 59.94, 0.01);
}

// Input status 1 reads 09h through the retrace (retrace and display disabled) and
// 00h otherwise, in both modes.
TEST_F(Vga, InputStatusHoldsTheWholeByteOnEachSideOfEachEdge) {
  for (uint16_t mode : {uint16_t{0x0003}, uint16_t{0x0101}}) {
    pc::Registers r;
    r.ax = 0x4F02;
    r.bx = mode;
    pc::Interrupt(0x10, r);
    SCOPED_TRACE(mode);
    for (int edge = 0; edge < 6; ++edge) {
      const pc::Nanoseconds at = pc::NextRetraceEdge(pc::Now());
      pc::AdvanceVirtualTimeTo(at - 1);
      const uint8_t before = pc::InPort(0x3DA);
      pc::AdvanceVirtualTimeTo(at);
      const uint8_t after = pc::InPort(0x3DA);
      EXPECT_TRUE((before == 0x00 && after == 0x09) || (before == 0x09 && after == 0x00))
          << "edge " << edge << ": " << int(before) << " then " << int(after);
      EXPECT_NE(before, after);
    }
  }
}

// Virtual time with wake-ups from Idle that come late, by a lateness per wake-up.
class LateHost : public pc::Host {
 public:
  std::function<pc::Nanoseconds(int)> lateness = [](int) { return 0; };
  int wakeUps = 0;
  pc::Nanoseconds VirtualWakeUp(pc::Nanoseconds deadline) override { return deadline + lateness(wakeUps++); }
};

class VgaWaits : public Vga {
 protected:
  void SetUp() override {
    Vga::SetUp();
    pc::InstallHost(&host_);
  }
  void TearDown() override { pc::InstallHost(nullptr); }
  static bool Bit() { return (pc::InPort(0x3DA) & 8) != 0; }
  LateHost host_;
};

// A waiting program wakes up late (its thread was not scheduled): each wait for an
// edge overshoots by up to three times the 1.4 ms pulse. Counted the way the retrace
// waits count (bit low, then high), every retrace of a second is still seen once.
TEST_F(VgaWaits, LateWakeUpsStillSeeEveryRetraceOnce) {
  const pc::Nanoseconds period = static_cast<pc::Nanoseconds>(1e9 / pc::RefreshRateHz());
  const pc::Nanoseconds lateness[] = {0, 1'700'000, 4'500'000, 300'000, 2'000'000, 3'100'000};
  host_.lateness = [&](int wake) { return lateness[wake % 6]; };
  while (Bit()) pc::Idle();
  while (!Bit()) pc::Idle();
  const pc::Nanoseconds first = pc::Now();
  int retraces = 0;
  std::vector<pc::Nanoseconds> seenAt;
  while (pc::Now() - first < 1'000'000'000) {
    while (Bit()) pc::Idle();
    while (!Bit()) pc::Idle();
    ++retraces;
    seenAt.push_back(pc::Now());
  }
  // 70 periods fit in the second; the loop ends on the first one past it.
  EXPECT_EQ(retraces, static_cast<int>(1'000'000'000 / period) + 1);
  // Each retrace is reported in its own period, never two in one wake-up.
  for (size_t i = 1; i < seenAt.size(); ++i) {
    EXPECT_GT(seenAt[i] - seenAt[i - 1], period / 2) << i;
    EXPECT_LT(seenAt[i] - seenAt[i - 1], period * 3 / 2) << i;
  }
}

// A reader asleep in Idle through twenty pulses is told of those of the last
// 100 ms, at once (Idle does not sleep meanwhile); older ones are gone.
TEST_F(VgaWaits, AWaitThatWakesVeryLateReplaysOnlyTheRecentPulses) {
  const pc::Nanoseconds period = static_cast<pc::Nanoseconds>(1e9 / pc::RefreshRateHz());
  const pc::Nanoseconds pulseEnd = pc::NextRetraceEdge(0);
  pc::AdvanceVirtualTimeTo(pulseEnd + 1000);
  EXPECT_FALSE(Bit());
  // Asleep through twenty pulses, waking in the display part of a period.
  const pc::Nanoseconds wake = 20 * period + pulseEnd + 1000;
  host_.lateness = [&](int) { return wake - pc::NextRetraceEdge(pc::Now()); };
  pc::Idle();
  ASSERT_EQ(pc::Now(), wake);
  host_.lateness = [](int) { return 0; };
  int rises = 0;
  bool high = false;
  for (int read = 0; read < 100; ++read) {
    const bool bit = Bit();
    rises += bit && !high;
    high = bit;
    if (!pc::RetraceEdgesPending()) break;
    pc::Idle();  // returns at once
  }
  EXPECT_FALSE(pc::RetraceEdgesPending());
  EXPECT_EQ(pc::Now(), wake);
  int recent = 0;  // pulses that started in the last 100 ms
  for (int k = 0; k <= 20; ++k) recent += k * period > wake - 100'000'000 && k * period <= wake;
  EXPECT_EQ(rises, recent);
  EXPECT_FALSE(Bit());  // the present state
  // Read often enough, the port is the plain retrace bit.
  pc::AdvanceVirtualTimeTo(21 * period + 100);
  EXPECT_EQ(pc::InPort(0x3DA) & 9, 9);
  EXPECT_EQ(pc::InPort(0x3DA) & 9, 9);
}

// A program that computes between two reads would not have seen the pulses of that
// time on the hardware either: it reads the present state, whether or not it
// waited on the port before, and Idle has nothing to catch up on.
TEST_F(VgaWaits, AfterComputingTheReaderSeesThePresentState) {
  const pc::Nanoseconds period = static_cast<pc::Nanoseconds>(1e9 / pc::RefreshRateHz());
  while (!Bit()) pc::Idle();  // at the start of a retrace, having waited for it
  const pc::Nanoseconds rise = pc::Now();
  for (pc::Nanoseconds work : {period / 2, 3 * period + period / 3, 5 * period + 100'000}) {
    SCOPED_TRACE(work);
    pc::AdvanceVirtualTimeTo(pc::Now() + work);  // busy: no Idle
    const bool present = (pc::Now() - rise) % period < pc::NextRetraceEdge(rise) - rise;
    EXPECT_EQ(Bit(), present);
    EXPECT_EQ(Bit(), present);
    EXPECT_FALSE(pc::RetraceEdgesPending());
  }
}

// An Idle after the last read waits for something else (a timer tick): the port
// was not watched through it, so a read after work that lands inside a later pulse
// sees that pulse, and a retrace wait lets it end before it counts the next one.
TEST_F(VgaWaits, AWaitAfterTheLastReadDoesNotWatchThePort) {
  const pc::Nanoseconds period = static_cast<pc::Nanoseconds>(1e9 / pc::RefreshRateHz());
  while (!Bit()) pc::Idle();  // at the start of a retrace
  for (int later : {1, 2, 5}) {
    SCOPED_TRACE(later);
    pc::Idle();  // through the end of this pulse
    const pc::Nanoseconds pulse = (pc::Now() / period + later) * period;
    pc::AdvanceVirtualTimeTo(pulse + 500'000);  // busy into a later pulse
    EXPECT_TRUE(Bit());
    EXPECT_TRUE(Bit());
    EXPECT_FALSE(pc::RetraceEdgesPending());
    while (Bit()) pc::Idle();
    EXPECT_EQ(pc::Now(), pc::NextRetraceEdge(pulse));
    while (!Bit()) pc::Idle();
    EXPECT_EQ(pc::Now(), pulse + period);
  }
}

}  // namespace
