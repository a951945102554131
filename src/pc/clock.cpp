#include "pc/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "pc/timer.h"
#include "pc/timer_internal.h"
#include "pc/vga_internal.h"

namespace pc {
namespace {

std::atomic<bool> g_virtual{false};
std::atomic<Nanoseconds> g_virtualNow{0};
Nanoseconds g_lastRetrace = -1;  // the last retrace start handed to the retrace hook
std::chrono::steady_clock::time_point g_realStart = std::chrono::steady_clock::now();

}  // namespace

Nanoseconds Now() {
  if (g_virtual.load(std::memory_order_relaxed)) return g_virtualNow.load();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_realStart)
      .count();
}

bool UsesVirtualTime() { return g_virtual.load(); }

void UseVirtualTime(bool on) {
  g_virtualNow = 0;
  g_lastRetrace = -1;
  g_realStart = std::chrono::steady_clock::now();
  g_virtual = on;
}

void AdvanceVirtualTimeTo(Nanoseconds t) {
  if (!g_virtual) return;
  // Timers fire at their own due times, so a callback that reads the clock sees
  // the moment it was due, as an interrupt would.
  // Retrace starts are events too, so a recorder sees every refresh in order with
  // the timer interrupts around it.
  for (;;) {
    Nanoseconds due = NextTimerDue();
    Nanoseconds retrace = NextHookedRetrace(std::max<Nanoseconds>(g_lastRetrace, g_virtualNow - 1));
    if (retrace <= t && retrace <= due) {
      if (retrace > g_virtualNow) g_virtualNow = retrace;
      g_lastRetrace = retrace;
      RunRetraceHook(retrace);
      continue;
    }
    if (due > t) break;
    if (due > g_virtualNow) g_virtualNow = due;
    FireDueTimers(due);
  }
  if (t > g_virtualNow) g_virtualNow = t;
}

std::chrono::steady_clock::time_point RealTimePoint(Nanoseconds t) {
  return g_realStart + std::chrono::nanoseconds(t);
}

}  // namespace pc
