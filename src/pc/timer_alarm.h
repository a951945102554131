// The timer thread's alarm clock: one time at which to wake it. Setting, moving or
// clearing the time does not wake the thread, so the main flow can hand the timer
// over at every Idle without costing a wake-up of the other thread.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "pc/clock.h"

namespace pc {

class TimerAlarm {
 public:
  TimerAlarm();
  ~TimerAlarm();
  TimerAlarm(const TimerAlarm&) = delete;
  TimerAlarm& operator=(const TimerAlarm&) = delete;

  // Wakes Wait at machine time t (at once when t has passed).
  void Set(Nanoseconds t);
  // Wait sleeps until the next Set.
  void Clear();
  // Sleeps until the time set, if any, has come (or for no reason, rarely).
  void Wait();
  // The time set; INT64_MAX when cleared.
  Nanoseconds At();
  // Windows: the alarm is a high-resolution waitable timer (not the 1 ms tick).
  bool HighResolution() const;

 private:
  // The system's timer: a timerfd, or a waitable timer's HANDLE on Windows; -1: the
  // condition variable below stands in.
  std::intptr_t os_ = -1;
  bool raisedTick_ = false;  // Windows: timeBeginPeriod(1) is in force for this alarm
  Nanoseconds at_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace pc
