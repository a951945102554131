// The timer callbacks: the program's three slots and the kit's music update, on
// the timer thread. The callback takes g_kit.mutex to catch up the No-Sound clock;
// the timer id has a lock of its own (g_kit.timerMutex) and StopTimer is called
// without g_kit.mutex, as a callback may be waiting for it while the timer is being
// stopped (kit_internal.h).
#include "kit/kit.h"

#include <mutex>

#include "kit/kit_internal.h"
#include "pc/timer.h"

namespace kit {

bool SetTimerCallbacks(uint32_t rateMilliHz, bool /*displaySync*/, TimerCallback preVr, TimerCallback immVr,
                       TimerCallback inVr) {
  // The display sync flag is not honoured: the virtual display raises no retrace
  // interrupt, so the timer always runs free at the rate given.
  if (rateMilliHz == 0) return Fail(kInvalidArguments);
  RemoveTimerCallbacks();
  pc::TimerId id = pc::StartTimer(rateMilliHz, [preVr, immVr, inVr] {
    if (preVr) preVr();
    if (immVr) immVr();
    {
      std::lock_guard lock(g_kit.mutex);
      CatchUpLocked();
    }
    if (inVr) inVr();
  });
  if (id == 0) return Fail(kInvalidArguments);
  std::lock_guard lock(g_kit.timerMutex);
  g_kit.timer = id;
  return true;
}

bool RemoveTimerCallbacks() {
  std::lock_guard lock(g_kit.timerMutex);
  if (g_kit.timer) pc::StopTimer(g_kit.timer);
  g_kit.timer = 0;
  return true;
}

}  // namespace kit
