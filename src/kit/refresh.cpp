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

// Rising edges are timed over kPeriods periods, and the rate is the median of the
// spans of kSpan periods that start at each of the first edges. A wait that woke
// late moves one edge's time, not the answer: on a busy machine the sum over all
// periods would carry the lateness of the last wake-up.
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

}  // namespace

uint32_t GetDisplayRefreshRate() {
  const pc::Nanoseconds deadline = pc::Now() + kGiveUpAfter;
  int waits = 0;
  // Start on the leading edge of a retrace: first let one in progress end.
  if (!WaitFor(false, deadline, &waits) || !WaitFor(true, deadline, &waits)) return 0;
  std::array<pc::Nanoseconds, kPeriods + 1> rises;
  rises[0] = pc::Now();
  for (int i = 1; i <= kPeriods; ++i) {
    if (!WaitFor(false, deadline, &waits) || !WaitFor(true, deadline, &waits)) return 0;
    rises[i] = pc::Now();
  }
  std::array<pc::Nanoseconds, kPeriods - kSpan + 1> spans;
  for (size_t i = 0; i < spans.size(); ++i) spans[i] = rises[i + kSpan] - rises[i];
  std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
  const pc::Nanoseconds elapsed = spans[spans.size() / 2];
  if (elapsed <= 0) return 0;
  const double milliHz = std::round(kSpan * 1e12 / static_cast<double>(elapsed));
  if (milliHz < kMinMilliHz || milliHz > kMaxMilliHz) return 0;
  return static_cast<uint32_t>(milliHz);
}

}  // namespace kit
