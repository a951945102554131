// Display refresh rate, timed on the retrace bit of input status 1 (3DAh bit 3).
#include <cmath>

#include "kit/kit.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/ports.h"

namespace kit {
namespace {

constexpr int kPeriods = 10;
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
  const pc::Nanoseconds start = pc::Now();
  for (int i = 0; i < kPeriods; ++i)
    if (!WaitFor(false, deadline, &waits) || !WaitFor(true, deadline, &waits)) return 0;
  const pc::Nanoseconds elapsed = pc::Now() - start;
  if (elapsed <= 0) return 0;
  const double milliHz = std::round(kPeriods * 1e12 / static_cast<double>(elapsed));
  if (milliHz < kMinMilliHz || milliHz > kMaxMilliHz) return 0;
  return static_cast<uint32_t>(milliHz);
}

}  // namespace kit
