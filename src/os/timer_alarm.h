// The timer thread's alarm clock: one time at which to wake it. Setting, moving or
// clearing the time does not wake the thread, so the main flow can hand the timer
// over at every Idle without costing a wake-up of the other thread.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace os {

// Machine time in nanoseconds, as the alarm's caller counts it, and how it maps to
// the steady clock: the alarm sleeps in real time for moments of machine time.
struct AlarmClock {
  int64_t (*now)();
  std::chrono::steady_clock::time_point (*realTime)(int64_t machineTime);
};

class TimerAlarm {
 public:
  // Cleared at first; takes the system's timer where there is one.
  explicit TimerAlarm(AlarmClock clock);
  ~TimerAlarm();
  TimerAlarm(const TimerAlarm&) = delete;
  TimerAlarm& operator=(const TimerAlarm&) = delete;

  // Wakes Wait at machine time t (at once when t has passed).
  void Set(int64_t t);
  // Wait sleeps until the next Set.
  void Clear();
  // Sleeps until the time set, if any, has come (or for no reason, rarely).
  void Wait();
  // The time set; INT64_MAX when cleared.
  int64_t At();
  // The system's timer keeps the time without the system's tick raised (a timerfd,
  // or Windows' high-resolution waitable timer; not the 1 ms tick).
  bool HighResolution() const;

 private:
  // The system's timer: a timerfd, or a waitable timer's HANDLE on Windows; -1: the
  // condition variable below stands in.
  std::intptr_t os_ = -1;
  bool raisedTick_ = false;  // Windows: timeBeginPeriod(1) is in force for this alarm
  AlarmClock clock_;
  int64_t at_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace os
