#include "pc/timer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "os/timer_alarm.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/timer_internal.h"

namespace pc {
namespace {

constexpr int64_t kInputClockHz = 1193180;
// A wake-up later than this drops the older periods: a program stalled for
// seconds (debugger, suspended laptop) should not replay them all in a burst.
constexpr Nanoseconds kMaxCatchUp = 1'000'000'000;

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
  std::thread::id runningOn;  // the thread of the callback running now
  int stopWaiters = 0;        // StopTimer/StopAllTimers waiting for a callback to end
  // Idle calls in progress. While there is one, the program sees nothing until it
  // returns, so the callbacks due meanwhile are Idle's to run (its thread wakes for
  // them anyway) and the timer thread sleeps; otherwise the program is computing and
  // the timer thread runs each at its due time, as the interrupt would break in.
  int idleDepth = 0;
  bool useThread = true;
  std::unique_ptr<os::TimerAlarm> alarm;  // wakes the timer thread
  std::thread thread;
  std::thread::id threadId;
  bool quit = false;
  uint64_t dropped = 0;

  ~TimerState() {
    {
      std::lock_guard lock(mutex);
      quit = true;
      timers.clear();
      if (alarm) alarm->Set(0);
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
  }
};

std::atomic<void (*)()> g_lockedHook{nullptr};
std::atomic<void (*)()> g_idleWaker{nullptr};

// A host's wait that is not WaitForWake's learns of a wake-up here.
void WakeHostWait() {
  if (auto wake = g_idleWaker.load()) wake();
}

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

Nanoseconds EarliestDue(const TimerState& s) {
  Nanoseconds due = INT64_MAX;
  for (const Timer& t : s.timers) due = std::min(due, t.due);
  return due;
}

// Under the lock: the timer thread's next wake-up. None while an Idle is in
// progress (its end sets it again) or while nothing is due.
void ArmLocked(TimerState& s) {
  if (!s.alarm) return;
  const Nanoseconds due = EarliestDue(s);
  if (s.quit) s.alarm->Set(0);
  // A pause stops the clock: nothing falls due; a fast run runs them all from Idle.
  else if (s.idleDepth > 0 || due == INT64_MAX || TimePaused() || FastRunning())
    s.alarm->Clear();
  else
    s.alarm->Set(due);
}

// Under the lock: runs the callbacks due at t, one at a time whichever thread runs
// them (a callback running elsewhere runs the rest after it).
void RunAllDue(TimerState& s, std::unique_lock<std::mutex>& lock, Nanoseconds t) {
  while (s.running == 0 && !s.quit) {
    Timer* due = TakeDue(s, t);
    if (due == nullptr) break;
    RunDue(s, lock, due);
    ++s.wakeCount;  // an Idle that was entered while it ran sees it at once
    s.wake.notify_all();
    WakeHostWait();
    if (s.stopWaiters > 0) s.changed.notify_all();
  }
}

void RealTimeLoop() {
  TimerState& s = State();
  for (;;) {
    {
      std::unique_lock lock(s.mutex);
      if (s.quit) return;
      // A late wake-up runs every period that has passed, in order.
      if (s.idleDepth == 0 && !FastRunning()) RunAllDue(s, lock, Now());
      if (s.quit) return;
      ArmLocked(s);
    }
    s.alarm->Wait();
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
    if (!s.alarm) s.alarm = std::make_unique<os::TimerAlarm>(os::AlarmClock{&Now, &RealTimePoint});
    s.thread = std::thread(RealTimeLoop);
    s.threadId = s.thread.get_id();
  }
  ArmLocked(s);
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
  return EarliestDue(s);
}

Nanoseconds NextTimerPeriod() {
  TimerState& s = State();
  std::lock_guard lock(s.mutex);
  const Timer* first = nullptr;
  for (const Timer& t : s.timers)
    if (!first || t.due < first->due) first = &t;
  return first ? first->period : 0;
}

void UseTimerThread(bool on) {
  TimerState& s = State();
  std::thread stopped;
  {
    std::lock_guard lock(s.mutex);
    s.useThread = on;
    // A thread from an earlier set-up would keep running timers behind Idle's back,
    // or on the real clock's time in virtual time.
    if ((!on || UsesVirtualTime()) && s.thread.joinable()) {
      s.quit = true;
      s.alarm->Set(0);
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

void BeginIdleTimers(Nanoseconds t) {
  TimerState& s = State();
  std::unique_lock lock(s.mutex);
  ++s.idleDepth;
  ArmLocked(s);
  RunAllDue(s, lock, t);
}

void EndIdleTimers(Nanoseconds t) {
  TimerState& s = State();
  std::unique_lock lock(s.mutex);
  RunAllDue(s, lock, t);
  --s.idleDepth;
  ArmLocked(s);
}

Nanoseconds TimerThreadWakeUp() {
  TimerState& s = State();
  std::lock_guard lock(s.mutex);
  return s.alarm && s.thread.joinable() ? s.alarm->At() : INT64_MAX;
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
    ArmLocked(s);  // the alarm was cleared for the pause
  }
  s.changed.notify_all();
  s.wake.notify_all();
  WakeHostWait();
}

void SetTimerLockedHook(void (*hook)()) { g_lockedHook = hook; }

void WakeIdle() {
  TimerState& s = State();
  {
    std::lock_guard lock(s.mutex);
    ++s.wakeCount;
  }
  s.wake.notify_all();
  WakeHostWait();
}

void SetIdleWaker(void (*wake)()) { g_idleWaker = wake; }

}  // namespace pc
