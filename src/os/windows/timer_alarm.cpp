#include "os/timer_alarm.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <climits>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace os {
namespace {

constexpr int64_t kCleared = INT64_MAX;

HANDLE AsHandle(std::intptr_t os) { return reinterpret_cast<HANDLE>(os); }

}  // namespace

// Windows' sleeps and timed waits end on the system's tick (15.6 ms unless raised),
// far too coarse for 70 Hz. A high-resolution waitable timer (Windows 10 1803 on)
// wakes within about a millisecond without changing the tick for the whole system;
// where there is none, a plain waitable timer with the tick raised to 1 ms for as
// long as the alarm exists. As with a timerfd, setting or clearing the time wakes
// nobody: the thread blocked on the timer wakes only when the time set passes.
TimerAlarm::TimerAlarm(AlarmClock clock) : clock_(clock) {
  HANDLE timer =
      CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (!timer) {
    timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    if (timer) {
      timeBeginPeriod(1);
      raisedTick_ = true;
    }
  }
  if (timer) os_ = reinterpret_cast<std::intptr_t>(timer);
  at_ = kCleared;
}

TimerAlarm::~TimerAlarm() {
  if (os_ != -1) CloseHandle(AsHandle(os_));
  if (raisedTick_) timeEndPeriod(1);
}

void TimerAlarm::Set(int64_t t) {
  std::lock_guard lock(mutex_);
  at_ = t;
  if (os_ != -1) {
    // Relative (negative, in 100 ns): the steady clock and the timer's absolute
    // clock (the wall clock) need not agree.
    const auto left = clock_.realTime(t) - std::chrono::steady_clock::now();
    LARGE_INTEGER due;
    due.QuadPart = -std::max<long long>(1, left / std::chrono::nanoseconds(100));
    SetWaitableTimer(AsHandle(os_), &due, 0, nullptr, nullptr, FALSE);
    return;
  }
  changed_.notify_all();
}

void TimerAlarm::Clear() {
  std::lock_guard lock(mutex_);
  if (at_ == kCleared) return;
  at_ = kCleared;
  if (os_ != -1) CancelWaitableTimer(AsHandle(os_));
}

void TimerAlarm::Wait() {
  if (os_ != -1) {
    WaitForSingleObject(AsHandle(os_), INFINITE);
    return;
  }
  std::unique_lock lock(mutex_);
  while (at_ == kCleared || clock_.now() < at_) {
    if (at_ == kCleared)
      changed_.wait(lock);
    else
      changed_.wait_until(lock, clock_.realTime(at_));
  }
}

int64_t TimerAlarm::At() {
  std::lock_guard lock(mutex_);
  return at_;
}

bool TimerAlarm::HighResolution() const { return os_ != -1 && !raisedTick_; }

}  // namespace os
