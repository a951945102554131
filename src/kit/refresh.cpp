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
// edge late, never early, so each edge's time is the true one plus a lateness of
// zero or more: the rate comes from the least late edge of the first half and the
// least late of the second half (judged against a first estimate, the median of
// the spans of kSpan periods). On a busy machine a plain first-to-last span would
// carry whatever lateness the last wake-up had.
constexpr int kPeriods = 16;
constexpr int kSpan = 8;
constexpr uint32_t kMinMilliHz = 35000, kMaxMilliHz = 250000;
// Enough for the slowest rate that counts (kPeriods + 1 periods at 35 Hz) and then some.
constexpr pc::Nanoseconds kGiveUpAfter = 1'000'000'000;
// In case the clock does not move at all.
constexpr int kMaxWaits = 1'000'000;

bool InRetrace() { return pc::InPort(0x3DA) & 0x08; }

// Waits until the retrace bit equals `state`; false when the time is up.
bool WaitFor(bool state, pc::Nanoseconds deadline, int* waits) {
  while (InRetrace() != state) {
    if (pc::Now() >= deadline || ++*waits > kMaxWaits) return false;
    pc::Idle();
  }
  return true;
}

// One measurement: the rate in mHz (0 when no retrace was seen in time), and
// whether its spans agree. Spans that differ by a quarter period or more mean
// wake-ups so late that the answer is unsure, or a pulse was lost to a stall
// longer than the port remembers.
struct Measurement {
  double milliHz = 0;
  double spread = 0;  // longest minus shortest span, in periods
  bool consistent() const { return spread < 0.25; }
};

Measurement Measure(pc::Nanoseconds deadline, int* waits) {
  // Start on the leading edge of a retrace: first let one in progress end.
  if (!WaitFor(false, deadline, waits) || !WaitFor(true, deadline, waits)) return {};
  std::array<pc::Nanoseconds, kPeriods + 1> rises;
  rises[0] = pc::Now();
  for (int i = 1; i <= kPeriods; ++i) {
    if (!WaitFor(false, deadline, waits) || !WaitFor(true, deadline, waits)) return {};
    rises[i] = pc::Now();
  }
  std::array<pc::Nanoseconds, kPeriods - kSpan + 1> spans;
  for (size_t i = 0; i < spans.size(); ++i) spans[i] = rises[i + kSpan] - rises[i];
  const auto [shortest, longest] = std::minmax_element(spans.begin(), spans.end());
  const pc::Nanoseconds spread = *longest - *shortest;
  std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
  const double estimate = static_cast<double>(spans[spans.size() / 2]) / kSpan;
  if (estimate <= 0) return {};
  auto leastLate = [&](int from, int to) {
    int best = from;
    for (int i = from; i < to; ++i)
      if (rises[i] - i * estimate < rises[best] - best * estimate) best = i;
    return best;
  };
  const int first = leastLate(0, kPeriods / 2), last = leastLate(kPeriods / 2, kPeriods + 1);
  const double period = static_cast<double>(rises[last] - rises[first]) / (last - first);
  if (period <= 0) return {};
  return {1e12 / period, static_cast<double>(spread) / estimate};
}

}  // namespace

uint32_t GetDisplayRefreshRate() {
  // A measurement whose spans disagree is taken again (each try has its own time
  // limit); after kTries the one whose spans agreed best stands.
  constexpr int kTries = 4;
  Measurement m;
  int waits = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const Measurement next = Measure(pc::Now() + kGiveUpAfter, &waits);
    if (next.milliHz == 0) {
      if (attempt == 0) return 0;  // no retrace at all
      break;
    }
    if (attempt == 0 || next.spread < m.spread) m = next;
    if (m.consistent()) break;
  }
  const double milliHz = std::round(m.milliHz);
  if (milliHz < kMinMilliHz || milliHz > kMaxMilliHz) return 0;
  return static_cast<uint32_t>(milliHz);
}

}  // namespace kit
