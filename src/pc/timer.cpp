#include "pc/timer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "pc/machine.h"
#include "pc/timer_internal.h"

namespace pc {
namespace {

constexpr int64_t kInputClockHz = 1193180;
// A wake-up later than this drops the older periods: a program stalled for
// seconds (debugger, suspended laptop) should not replay them all in a burst.
constexpr Nanoseconds kMaxCatchUp = 1'000'000'000;
// While the main thread keeps running the due callbacks from Idle (it wakes at the
// next period anyway, to see what the callback changed), the timer thread stays
// asleep this long past a due period before it runs it itself: one wake-up a period
// instead of two. A main flow that stops calling Idle (a long computation, a file
// being read) gets its interrupts this late at most, none lost.
constexpr Nanoseconds kIdleServes = 50'000'000;

struct Timer {
  TimerId id;
  Nanoseconds period;
  Nanoseconds due;
  std::shared_ptr<std::function<void()>> callback;
};

struct TimerState {
  std::mutex mutex;
  std::condition_variable changed;  // timers added/removed, callback finished
  std::condition_variable wake;     // for WaitForWake
  uint64_t wakeCount = 0;
  std::vector<Timer> timers;
  TimerId nextId = 1;
  TimerId running = 0;
  std::thread::id runningOn;                // the thread of the callback running now
  int stopWaiters = 0;                      // StopTimer/StopAllTimers waiting for a callback to end
  Nanoseconds idleServedAt = -kIdleServes;  // when Idle last ran the due callbacks
  bool useThread = true;
  std::thread thread;
  std::thread::id threadId;
  bool quit = false;
  uint64_t dropped = 0;

  ~TimerState() {
    {
      std::lock_guard lock(mutex);
      quit = true;
      timers.clear();
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
  }
};

std::atomic<void (*)()> g_lockedHook{nullptr};

TimerState& State() {
  static TimerState state;
  return state;
}

// Under the lock: the timer whose current period fell due first at or before t
// (the one started first on a tie), or null. Periods more than kMaxCatchUp behind t
// are dropped and counted. Like a PC's timer, no other period is ever lost: the
// caller runs the callback and moves `due` on by exactly one period.
Timer* TakeDue(TimerState& s, Nanoseconds t) {
  Timer* first = nullptr;
  for (Timer& timer : s.timers) {
    if (timer.due > t) continue;
    if (t - timer.due > kMaxCatchUp) {
      Nanoseconds skipped = (t - kMaxCatchUp - timer.due) / timer.period + 1;
      timer.due += skipped * timer.period;
      s.dropped += static_cast<uint64_t>(skipped);
    }
    if (first == nullptr || timer.due < first->due) first = &timer;
  }
  return first;
}

// Under the lock: runs the callback of `due` and moves it on by one period. The
// lock is let go while the callback runs (interrupt level: to completion; it may
// stop timers, this one too) and `running` says which one it is meanwhile.
void RunDue(TimerState& s, std::unique_lock<std::mutex>& lock, Timer* due) {
  Timer fired = *due;
  due->due += fired.period;
  s.running = fired.id;
  s.runningOn = std::this_thread::get_id();
  lock.unlock();
  (*fired.callback)();
  lock.lock();
  s.running = 0;
  if (auto hook = g_lockedHook.load()) hook();
}

void RealTimeLoop() {
  TimerState& s = State();
  std::unique_lock lock(s.mutex);
  while (!s.quit) {
    if (s.timers.empty() || TimePaused()) {  // TimeResumed wakes it
      s.changed.wait(lock);
      continue;
    }
    if (s.running != 0) {  // Idle is running one on the main thread, and the rest after it
      s.changed.wait_until(lock, RealTimePoint(Now() + kIdleServes));
      continue;
    }
    const Nanoseconds now = Now();
    const bool idleServes = now - s.idleServedAt < kIdleServes;  // and will be back
    Timer* due = idleServes ? nullptr : TakeDue(s, now);
    if (due == nullptr) {
      auto earliest = std::min_element(s.timers.begin(), s.timers.end(),
                                       [](const Timer& a, const Timer& b) { return a.due < b.due; });
      Nanoseconds wake = earliest->due;
      if (idleServes) wake = std::max(wake, s.idleServedAt + kIdleServes);
      s.changed.wait_until(lock, RealTimePoint(wake));
      continue;
    }
    // A late wake-up comes round this loop once per period that has passed.
    RunDue(s, lock, due);
    ++s.wakeCount;
    s.wake.notify_all();
    s.changed.notify_all();
  }
}

}  // namespace

Nanoseconds TimerPeriod(uint32_t rateMilliHz) {
  if (rateMilliHz == 0) return 0;
  // 1193180000 / rate input ticks, each 1/1193180 s.
  int64_t ticks = 1193180000LL / rateMilliHz;
  if (ticks < 1) ticks = 1;
  return ticks * 1000000000LL / kInputClockHz;
}

TimerId StartTimer(uint32_t rateMilliHz, std::function<void()> callback) {
  // Powering on stops every timer, so it must come before this one is added.
  EnsurePoweredOn("pc::StartTimer");
  Nanoseconds period = TimerPeriod(rateMilliHz);
  if (period <= 0 || !callback) return 0;
  TimerState& s = State();
  std::lock_guard lock(s.mutex);
  TimerId id = s.nextId++;
  s.timers.push_back(
      Timer{id, period, Now() + period, std::make_shared<std::function<void()>>(std::move(callback))});
  if (!UsesVirtualTime() && s.useThread && !s.thread.joinable()) {
    s.thread = std::thread(RealTimeLoop);
    s.threadId = s.thread.get_id();
  }
  s.changed.notify_all();
  return id;
}

void StopTimer(TimerId id) {
  TimerState& s = State();
  std::unique_lock lock(s.mutex);
  std::erase_if(s.timers, [id](const Timer& t) { return t.id == id; });
  // A callback that is running now finishes first; after that it is never called.
  if (s.running == id && std::this_thread::get_id() != s.runningOn) {
    ++s.stopWaiters;
    s.changed.wait(lock, [&] { return s.running != id; });
    --s.stopWaiters;
  }
  s.changed.notify_all();
}

void StopAllTimers() {
  TimerState& s = State();
  std::unique_lock lock(s.mutex);
  s.timers.clear();
  s.dropped = 0;
  s.idleServedAt = -kIdleServes;
  if (s.running != 0 && std::this_thread::get_id() != s.runningOn) {
    ++s.stopWaiters;
    s.changed.wait(lock, [&] { return s.running == 0; });
    --s.stopWaiters;
  }
  s.changed.notify_all();
}

Nanoseconds NextTimerDue() {
  TimerState& s = State();
  std::lock_guard lock(s.mutex);
  Nanoseconds due = INT64_MAX;
  for (const Timer& t : s.timers) due = std::min(due, t.due);
  return due;
}

void UseTimerThread(bool on) {
  TimerState& s = State();
  std::thread stopped;
  {
    std::lock_guard lock(s.mutex);
    s.useThread = on;
    // A thread from an earlier set-up would keep running timers behind Idle's back.
    if (!on && s.thread.joinable()) {
      s.quit = true;
      stopped = std::move(s.thread);
    }
  }
  if (stopped.joinable()) {
    s.changed.notify_all();
    stopped.join();
    std::lock_guard lock(s.mutex);
    s.quit = false;
    s.threadId = {};
  }
}

bool UsesTimerThread() {
  TimerState& s = State();
  std::lock_guard lock(s.mutex);
  return s.useThread;
}

void FireDueTimers(Nanoseconds t) {
  TimerState& s = State();
  for (;;) {
    std::shared_ptr<std::function<void()>> callback;
    {
      std::lock_guard lock(s.mutex);
      Timer* due = TakeDue(s, t);
      if (due == nullptr) return;
      callback = due->callback;
      due->due += due->period;
    }
    (*callback)();  // may stop timers, this one or a later one
  }
}

void RunDueTimersFromIdle(Nanoseconds t) {
  TimerState& s = State();
  std::unique_lock lock(s.mutex);
  s.idleServedAt = t;
  // One callback at a time, whichever thread runs it: when the timer thread is in
  // one, it also runs the rest that are due.
  while (s.running == 0) {
    Timer* due = TakeDue(s, t);
    if (due == nullptr) break;
    RunDue(s, lock, due);
    // Only a stop waits for this; the timer thread is asleep until its own deadline
    // and must not be woken for nothing.
    if (s.stopWaiters > 0) s.changed.notify_all();
  }
}

uint64_t DroppedTimerPeriods() {
  TimerState& s = State();
  std::lock_guard lock(s.mutex);
  return s.dropped;
}

void WaitForWake(Nanoseconds deadline) {
  TimerState& s = State();
  std::unique_lock lock(s.mutex);
  uint64_t seen = s.wakeCount;
  if (deadline == INT64_MAX) deadline = Now() + 10'000'000;
  s.wake.wait_until(lock, RealTimePoint(deadline), [&] { return s.wakeCount != seen; });
}

void TimeResumed() {
  TimerState& s = State();
  {
    std::lock_guard lock(s.mutex);
    ++s.wakeCount;
  }
  s.changed.notify_all();
  s.wake.notify_all();
}

void SetTimerLockedHook(void (*hook)()) { g_lockedHook = hook; }

void WakeIdle() {
  TimerState& s = State();
  {
    std::lock_guard lock(s.mutex);
    ++s.wakeCount;
  }
  s.wake.notify_all();
}

}  // namespace pc
