#include "os/timer_alarm.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>

#if __has_include(<sys/timerfd.h>) && !defined(__EMSCRIPTEN__)
#include <sys/timerfd.h>
#define PIM_HAVE_TIMERFD 1
#endif

namespace os {
namespace {
constexpr int64_t kCleared = INT64_MAX;
}  // namespace

// With a timerfd the kernel keeps the time: changing it wakes nobody, and the
// thread blocked in read() wakes only when it passes. The steady clock is
// CLOCK_MONOTONIC.
TimerAlarm::TimerAlarm(AlarmClock clock) : clock_(clock) {
#ifdef PIM_HAVE_TIMERFD
  os_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
#endif
  at_ = kCleared;
}

TimerAlarm::~TimerAlarm() {
  if (os_ >= 0) close(static_cast<int>(os_));
}

void TimerAlarm::Set(int64_t t) {
  std::lock_guard lock(mutex_);
  // Set again also when unchanged: an alarm that went off must be able to go off again.
  at_ = t;
#ifdef PIM_HAVE_TIMERFD
  if (os_ >= 0) {
    int64_t when = clock_.realTime(t).time_since_epoch() / std::chrono::nanoseconds(1);
    if (when < 1) when = 1;  // 0 would clear it; any time gone by fires at once
    itimerspec spec{};
    spec.it_value.tv_sec = when / 1'000'000'000;
    spec.it_value.tv_nsec = when % 1'000'000'000;
    timerfd_settime(static_cast<int>(os_), TFD_TIMER_ABSTIME, &spec, nullptr);
    return;
  }
#endif
  changed_.notify_all();
}

void TimerAlarm::Clear() {
  std::lock_guard lock(mutex_);
  if (at_ == kCleared) return;
  at_ = kCleared;
#ifdef PIM_HAVE_TIMERFD
  if (os_ >= 0) {
    itimerspec spec{};
    timerfd_settime(static_cast<int>(os_), TFD_TIMER_ABSTIME, &spec, nullptr);
  }
#endif
  // Without a timerfd the sleeper wakes at the time it had and finds it cleared.
}

void TimerAlarm::Wait() {
  if (os_ >= 0) {
    uint64_t expirations;
    // An interrupted read returns early; the caller looks again either way.
    [[maybe_unused]] ssize_t got = read(static_cast<int>(os_), &expirations, sizeof expirations);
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

// A timerfd keeps nanoseconds; the tick is never raised here.
bool TimerAlarm::HighResolution() const { return os_ >= 0 && !raisedTick_; }

int64_t TimerAlarm::At() {
  std::lock_guard lock(mutex_);
  return at_;
}

}  // namespace os
