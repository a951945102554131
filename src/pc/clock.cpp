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
// The watcher's pause. The machine's time is the host's time less every span spent
// paused (g_pausedSpan); while paused it stays at g_pausedAt.
std::atomic<bool> g_paused{false};
std::atomic<Nanoseconds> g_pausedAt{0};
std::atomic<Nanoseconds> g_pausedSpan{0};
// A fast run (seeking) borrows the virtual clock; what it replaces comes back at its end.
std::atomic<bool> g_fastRun{false};
bool g_fastRunWasVirtual = false, g_fastRunWasPaused = false;
Nanoseconds g_fastRunHostTime = 0, g_fastRunUntil = 0;

Nanoseconds RealHostNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_realStart)
      .count();
}

}  // namespace

Nanoseconds Now() {
  if (g_virtual.load(std::memory_order_relaxed)) return g_virtualNow.load();
  if (g_paused.load()) return g_pausedAt.load();
  return RealHostNow() - g_pausedSpan.load();
}

Nanoseconds HostNow() {
  if (g_fastRun.load()) return g_fastRunWasVirtual ? g_fastRunHostTime : RealHostNow();
  if (g_virtual.load(std::memory_order_relaxed)) return g_virtualNow.load() + g_pausedSpan.load();
  return RealHostNow();
}

void PauseTime() {
  if (g_paused) return;
  g_pausedAt = Now();
  g_paused = true;
}

void ResumeTime() {
  if (!g_paused) return;
  // Virtual time counted the paused span as it passed; real time counts it now.
  if (!g_virtual) g_pausedSpan = RealHostNow() - g_pausedAt;
  g_paused = false;
  TimeResumed();
}

bool TimePaused() { return g_paused.load(); }

bool StepTime() {
  if (!g_paused) return false;
  const Nanoseconds due = NextTimerDue();
  if (due == INT64_MAX) return false;
  if (g_virtual) {
    // The host's time does not move for a step: what the step adds to the
    // machine's time comes off the paused span.
    const Nanoseconds before = g_virtualNow;
    AdvanceVirtualTimeTo(due);
    g_pausedSpan -= g_virtualNow - before;
  } else if (due > g_pausedAt) {
    g_pausedAt = due;  // the next Idle runs the period's callbacks
  }
  return true;
}

void PassPausedTime(Nanoseconds span) {
  if (g_virtual && g_paused) g_pausedSpan += span;
}

bool UsesVirtualTime() { return g_virtual.load(); }

void UseVirtualTime(bool on) {
  g_fastRun = false;
  g_paused = false;
  g_pausedSpan = 0;
  g_virtualNow = 0;
  g_lastRetrace = -1;
  g_realStart = std::chrono::steady_clock::now();
  g_virtual = on;
}

void BeginFastRun(Nanoseconds t, Nanoseconds until) {
  g_fastRunUntil = until;
  if (!g_fastRun) {
    g_fastRunWasVirtual = g_virtual;
    g_fastRunWasPaused = g_paused;
    g_fastRunHostTime = HostNow();
  }
  g_paused = false;
  g_virtualNow = t;
  g_lastRetrace = -1;
  g_virtual = true;
  g_fastRun = true;
}

void EndFastRun() {
  if (!g_fastRun) return;
  const Nanoseconds now = g_virtualNow;
  // The host's time stood still: the whole run took none of it.
  if (g_fastRunWasVirtual)
    g_pausedSpan = g_fastRunHostTime - now;
  else
    g_pausedSpan = RealHostNow() - now;
  g_virtual = g_fastRunWasVirtual;
  g_fastRun = false;
  if (g_fastRunWasPaused) {
    g_pausedAt = now;
    g_paused = true;
  }
  TimeResumed();  // the timer thread looks at its timers again
}

bool FastRunning() { return g_fastRun.load(); }
Nanoseconds FastRunUntil() { return g_fastRunUntil; }

void AdvanceVirtualTimeTo(Nanoseconds t) {
  if (!g_virtual) return;
  // Timers fire at their own due times, so a callback that reads the clock sees
  // the moment it was due, as an interrupt would.
  // Retrace starts are events too, so a recorder sees every refresh in order with
  // the timer interrupts around it.
  for (;;) {
    Nanoseconds due = NextTimerDue();
    Nanoseconds retrace = NextHookedRetrace(std::max<Nanoseconds>(g_lastRetrace, g_virtualNow - 1));
    if (retrace <= t && retrace <= due && !g_fastRun) {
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
  // While paused the machine's time is not the real clock's at all: t is as far
  // from now as it is from the held moment.
  if (g_paused) return std::chrono::steady_clock::now() + std::chrono::nanoseconds(t - g_pausedAt);
  return g_realStart + std::chrono::nanoseconds(t + g_pausedSpan);
}

}  // namespace pc
