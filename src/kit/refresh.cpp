// Display refresh rate, timed on the retrace bit of input status 1 (3DAh bit 3).
#include <algorithm>
#include <array>
#include <cmath>

#include "kit/kit.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/ports.h"

namespace kit {
namespace {

// Rising edges are timed over kPeriods periods. A wait that wakes late sees its
// edge late, never early, so each time is the edge's true time plus a lateness of
// zero or more, and on a busy machine a few of them are late by milliseconds, a
// run of them by tens. The period is the slope of the lower envelope of the
// (edge number, time) points (the lower convex hull): the line under every point
// that touches the least late ones, taken on the hull's segment over the middle.
// A stall longer than the port remembers loses a pulse and shifts every later
// edge number; the line is trusted only when, besides its own two points, more
// edges near both ends lie on it (kSupport, within kOnLine of a period), which a
// line across such a gap or through late points does not get.
constexpr int kPeriods = 32;
constexpr int kSupport = 2;
// The measurement ends sooner, from kEarlyPeriods on, when the edges so far bear
// the line out with kEarlySupport at both ends.
constexpr int kEarlyPeriods = 12;
constexpr int kEarlySupport = 2 * kSupport;
constexpr double kOnLine = 1.0 / 64;
constexpr uint32_t kMinMilliHz = 35000, kMaxMilliHz = 250000;
// Enough for the slowest rate that counts (kPeriods + 2 periods at 35 Hz) and then some.
constexpr pc::Nanoseconds kGiveUpAfter = 1'500'000'000;
// In case the clock does not move at all.
constexpr int kMaxWaits = 1'000'000;
// A wait longer than this may have slept through more pulses than the port keeps
// (it reports those of the last 100 ms): its edge numbers may be off by one, which
// no line fit can see for certain, so such a measurement is taken again.
constexpr pc::Nanoseconds kStall = 50'000'000;

bool InRetrace() { return pc::InPort(0x3DA) & 0x08; }

struct Waits {
  pc::Nanoseconds deadline = 0;
  int count = 0;
  bool stalled = false;  // one of them took longer than kStall
};

// Waits until the retrace bit equals `state`; false when the time is up.
bool WaitFor(bool state, Waits* waits) {
  while (InRetrace() != state) {
    const pc::Nanoseconds before = pc::Now();
    if (before >= waits->deadline || ++waits->count > kMaxWaits) return false;
    pc::Idle();
    waits->stalled |= pc::Now() - before > kStall;
  }
  return true;
}

// One measurement: the rate in mHz (0 when no retrace was seen in time), and how
// many edges besides the line's own lie on it near the less supported end.
struct Measurement {
  double milliHz = 0;
  int support = -1;
  bool stalled = true;
  bool trusted() const { return !stalled && support >= kSupport; }
  // A stall does not always lose a pulse: among untrusted tries the best supported
  // line wins, and a stall decides only between equals.
  bool betterThan(const Measurement& other) const {
    if (trusted() != other.trusted()) return trusted();
    if (support != other.support) return support > other.support;
    return !stalled && other.stalled;
  }
};

// The line through the edges rises[0..last]: its rate and how many edges besides
// its own two lie on it near the less supported end.
Measurement Fit(const std::array<pc::Nanoseconds, kPeriods + 1>& rises, int last, bool stalled) {
  // Lower convex hull of the points (i, rises[i]), left to right.
  auto below = [&](int a, int b, int c) {  // b on or above the line from a to c
    return static_cast<double>(rises[b] - rises[a]) * (c - a) >=
           static_cast<double>(rises[c] - rises[a]) * (b - a);
  };
  std::array<int, kPeriods + 1> hull;
  int size = 0;
  for (int i = 0; i <= last; ++i) {
    while (size >= 2 && below(hull[size - 2], hull[size - 1], i)) --size;
    hull[size++] = i;
  }
  int left = hull[0], right = hull[1];
  for (int k = 1; k < size && hull[k - 1] < last / 2; ++k) left = hull[k - 1], right = hull[k];
  const double period = static_cast<double>(rises[right] - rises[left]) / (right - left);
  if (period <= 0) return {};
  int nearStart = 0, nearEnd = 0;
  for (int i = 0; i <= last; ++i) {
    if (i == left || i == right) continue;
    const double above = static_cast<double>(rises[i] - rises[left]) - (i - left) * period;
    if (above > kOnLine * period) continue;
    nearStart += i <= last / 3;
    nearEnd += i >= last - last / 3;
  }
  return {1e12 / period, std::min(nearStart, nearEnd), stalled};
}

Measurement Measure(Waits* waits) {
  // Start on the leading edge of a retrace: first let one in progress end.
  if (!WaitFor(false, waits) || !WaitFor(true, waits)) return {};
  waits->stalled = false;  // what came before the first edge does not matter
  std::array<pc::Nanoseconds, kPeriods + 1> rises;
  rises[0] = pc::Now();
  for (int i = 1; i <= kPeriods; ++i) {
    if (!WaitFor(false, waits) || !WaitFor(true, waits)) return {};
    rises[i] = pc::Now();
    // Edges that wake on time agree early: a line that twice as many of them bear
    // out at both ends is as good as the full run's (and a start sooner).
    if (i >= kEarlyPeriods && i < kPeriods && !waits->stalled) {
      const Measurement early = Fit(rises, i, false);
      if (early.support >= kEarlySupport) return early;
    }
  }
  return Fit(rises, kPeriods, waits->stalled);
}

}  // namespace

uint32_t GetDisplayRefreshRate() {
  // A measurement with a stall in it, or whose line is not borne out by enough
  // edges, is taken again (each try has its own time limit); after kTries the best
  // one stands.
  constexpr int kTries = 5;
  Measurement m;
  Waits waits;  // the count goes on across tries
  for (int attempt = 0; attempt < kTries; ++attempt) {
    waits.deadline = pc::Now() + kGiveUpAfter;
    const Measurement next = Measure(&waits);
    if (next.milliHz == 0) {
      if (attempt == 0) return 0;  // no retrace at all
      break;
    }
    if (attempt == 0 || next.betterThan(m)) m = next;
    if (m.trusted()) break;
  }
  const double milliHz = std::round(m.milliHz);
  if (milliHz < kMinMilliHz || milliHz > kMaxMilliHz) return 0;
  return static_cast<uint32_t>(milliHz);
}

}  // namespace kit
