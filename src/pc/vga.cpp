// VGA colour table (DAC) and input status 1.
//   3C7h write: read index; the next three 3C9h reads return red, green, blue.
//   3C8h write: write index; the next three 3C9h writes set red, green, blue.
//        After the third transfer the index moves on to the next entry (255 -> 0).
//   3C9h data: 6-bit values; the top two bits of a written byte are dropped.
//   3DAh read: bit 3 = vertical retrace, bit 0 = display disabled (blanking).
//        A processor spinning on the port sees every edge of the retrace pulse. A
//        program polling it here sleeps in Idle between reads and may wake after a
//        whole pulse (1.4 ms) has gone by, so the edges that came while it slept are
//        reported in order, one a read, before the present state: the reader sees
//        what it would have seen spinning. Only those, and only to a read that comes
//        straight after the wait: a program that computed between two reads, or
//        waited in Idle for something else (a timer tick) after its last read, did
//        not watch the port meanwhile and gets the present state, as it would on the
//        hardware. And only edges of the last kRetraceMemory: a wake-up that
//        late is rare, and a longer stall should not end in a burst of old pulses.
//        While edges are pending, Idle does not sleep, so the backlog is read at once.
#include "pc/vga.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>

#include "pc/ports.h"
#include "pc/vga_internal.h"

namespace pc {
namespace {

struct Dac {
  uint8_t table[768];
  uint8_t writeIndex = 0, readIndex = 0;
  uint8_t pending[3];
  int writeComponent = 0, readComponent = 0;
  bool lastWasRead = false;
};

Dac g_dac;
std::atomic<uint32_t> g_dacChanges{0};
uint16_t g_mode = 0x0003;
RetraceHook g_retraceHook;
// The time up to which 3DAh reads have reported the retrace (what the last read
// returned is the state at that time); -1 before the first read in a mode.
Nanoseconds g_retraceSeenUpTo = -1;
// The spans in which the reader waited in Idle after reading the port, in time
// order, while they may hold edges it has not been told of yet.
struct Wait {
  Nanoseconds from, to;
};
std::deque<Wait> g_waits;
constexpr Nanoseconds kRetraceMemory = 100'000'000;  // about 7 periods
// A read later than this after the last wait's end follows work, not the wait: far
// more than the few microseconds from Idle's return to the next read, far less
// than a retrace pulse.
constexpr Nanoseconds kReadAfterWait = 100'000;
uint32_t g_statusReads = 0;

// Text mode 3: 449 lines at 31.469 kHz; 640x480: 525 lines at 31.469 kHz.
// Bit 3 stands high through the vertical blanking interval that programs saw.
constexpr double kTextRefreshHz = 70.086;
constexpr double kGraphicsRefreshHz = 59.94;
constexpr double kTextBlankFraction = 49.0 / 449.0;
constexpr double kGraphicsBlankFraction = 45.0 / 525.0;

Nanoseconds RetraceLength() {
  double fraction = GraphicsMode() ? kGraphicsBlankFraction : kTextBlankFraction;
  return static_cast<Nanoseconds>(static_cast<double>(RetracePeriod()) * fraction);
}

uint8_t Status(Nanoseconds t) {
  return static_cast<uint8_t>(t % RetracePeriod() < RetraceLength() ? 0x09 : 0x00);
}

// The next moment of the waits to report, or -1 when the reader has been told all
// of them. When the state changed while the reader was busy before a wait began,
// the state at the start of the wait comes first; then each edge in it.
Nanoseconds NextUnreported(Nanoseconds now) {
  if (g_retraceSeenUpTo < 0) return -1;
  while (!g_waits.empty() && g_waits.front().to <= g_retraceSeenUpTo) g_waits.pop_front();
  for (const Wait& wait : g_waits) {
    const Nanoseconds from = std::max({g_retraceSeenUpTo, wait.from, now - kRetraceMemory});
    if (from > wait.to) continue;
    if (from == wait.from && from > g_retraceSeenUpTo && Status(from) != Status(g_retraceSeenUpTo))
      return from;
    const Nanoseconds edge = NextRetraceEdge(from);
    if (edge <= wait.to) return edge;
  }
  return -1;
}

uint8_t ReadInputStatus3DA() {
  ++g_statusReads;
  const Nanoseconds now = Now();
  if (!g_waits.empty() && now - g_waits.back().to > kReadAfterWait) g_waits.clear();
  const Nanoseconds at = NextUnreported(now);
  if (at >= 0) {
    g_retraceSeenUpTo = at;
    return Status(at);
  }
  g_waits.clear();
  g_retraceSeenUpTo = now;
  return Status(now);
}

void LoadBiosColours() {
  // The 16 text colours, then a grey ramp; the rest black.
  static const uint8_t kCga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                      {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                      {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  std::memset(g_dac.table, 0, sizeof g_dac.table);
  std::memcpy(g_dac.table, kCga, sizeof kCga);
  for (int i = 0; i < 16; ++i) {
    uint8_t grey = static_cast<uint8_t>(i * 63 / 15);
    std::memset(&g_dac.table[(16 + i) * 3], grey, 3);
  }
  ++g_dacChanges;
}

uint8_t ReadDacState3C7() { return g_dac.lastWasRead ? 0x03 : 0x00; }

void WriteReadIndex3C7(uint8_t value) {
  g_dac.readIndex = value;
  g_dac.readComponent = 0;
}

uint8_t ReadWriteIndex3C8() { return g_dac.writeIndex; }

void WriteWriteIndex3C8(uint8_t value) {
  g_dac.writeIndex = value;
  g_dac.writeComponent = 0;
}

uint8_t ReadData3C9() {
  uint8_t value = g_dac.table[g_dac.readIndex * 3 + g_dac.readComponent];
  g_dac.lastWasRead = true;
  if (++g_dac.readComponent == 3) {
    g_dac.readComponent = 0;
    ++g_dac.readIndex;  // wraps at 256
  }
  return value;
}

void WriteData3C9(uint8_t value) {
  g_dac.pending[g_dac.writeComponent] = value & 0x3F;
  g_dac.lastWasRead = false;
  if (++g_dac.writeComponent == 3) {
    std::memcpy(&g_dac.table[g_dac.writeIndex * 3], g_dac.pending, 3);
    g_dac.writeComponent = 0;
    ++g_dac.writeIndex;
    ++g_dacChanges;
  }
}

}  // namespace

const uint8_t* ColourTable() { return g_dac.table; }
uint32_t ColourTableChanges() { return g_dacChanges.load(); }

uint16_t CurrentMode() { return g_mode; }
bool GraphicsMode() { return g_mode != 0x0003; }
double RefreshRateHz() { return GraphicsMode() ? kGraphicsRefreshHz : kTextRefreshHz; }
Nanoseconds RetracePeriod() { return static_cast<Nanoseconds>(1e9 / RefreshRateHz()); }

uint32_t InputStatusReads() { return g_statusReads; }

bool RetraceEdgesPending() {
  const Nanoseconds now = Now();
  const Nanoseconds at = NextUnreported(now);
  return at >= 0 && at < now;
}

void ColourTableRgb8(uint8_t (&rgb)[256 * 3]) {
  const uint8_t* table = ColourTable();
  for (int i = 0; i < 256 * 3; ++i) rgb[i] = DacLevel8(table[i]);
}

void NoteRetraceWait(Nanoseconds from, Nanoseconds to) {
  while (!g_waits.empty() && g_waits.front().to < to - kRetraceMemory) g_waits.pop_front();
  if (!g_waits.empty() && from <= g_waits.back().to)
    g_waits.back().to = std::max(g_waits.back().to, to);
  else
    g_waits.push_back({from, to});
}

Nanoseconds NextRetraceEdge(Nanoseconds now) {
  Nanoseconds period = RetracePeriod();
  Nanoseconds phase = now % period;
  Nanoseconds length = RetraceLength();
  return phase < length ? now - phase + length : now - phase + period;
}

void SetRetraceHook(RetraceHook hook) { g_retraceHook = std::move(hook); }

Nanoseconds NextHookedRetrace(Nanoseconds t) {
  if (!g_retraceHook) return INT64_MAX;
  Nanoseconds period = RetracePeriod();
  return t < 0 ? 0 : (t / period + 1) * period;
}

void RunRetraceHook(Nanoseconds t) {
  if (g_retraceHook) g_retraceHook(t);
}

void ResetVga() {
  g_dac = Dac{};
  g_mode = 0x0003;
  g_retraceSeenUpTo = -1;
  g_waits.clear();
  LoadBiosColours();
}

void SetModeState(uint16_t mode) {
  g_mode = mode;
  g_retraceSeenUpTo = -1;  // the pulse moves to the new mode's timing
  g_waits.clear();
  LoadBiosColours();
  g_dac.writeComponent = g_dac.readComponent = 0;
}

void MapVgaPorts() {
  MapPort(0x3C7, ReadDacState3C7, WriteReadIndex3C7);
  MapPort(0x3C8, ReadWriteIndex3C8, WriteWriteIndex3C8);
  MapPort(0x3C9, ReadData3C9, WriteData3C9);
  MapPort(0x3DA, ReadInputStatus3DA, nullptr);
}

}  // namespace pc
