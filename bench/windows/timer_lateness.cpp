// How late the frame timer's waits wake on Windows, at 70 Hz: the timer thread's
// alarm (a high-resolution waitable timer) against a condition variable's timed
// wait, which is what the alarm falls back to without a system timer (and what
// Windows' default 15.6 ms tick gives). Run under Wine or on Windows:
//   timer_lateness.exe [WAITS]     (default 350: five seconds of each)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "os/timer_alarm.h"
#include "pc/clock.h"
#include "pc/timer_internal.h"

namespace {

constexpr pc::Nanoseconds kPeriod = 1'000'000'000 / 70;

void Report(const char* what, std::vector<double> lateMs) {
  std::sort(lateMs.begin(), lateMs.end());
  double sum = 0;
  for (double v : lateMs) sum += v;
  std::printf("%-34s mean %6.2f ms  median %6.2f ms  95%% %6.2f ms  max %6.2f ms\n", what,
              sum / lateMs.size(), lateMs[lateMs.size() / 2], lateMs[lateMs.size() * 95 / 100],
              lateMs.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int waits = argc > 1 ? std::atoi(argv[1]) : 350;
  std::vector<double> late;

  os::TimerAlarm alarm(os::AlarmClock{&pc::Now, &pc::RealTimePoint});
  for (int i = 0; i < waits; ++i) {
    const pc::Nanoseconds due = pc::Now() + kPeriod;
    alarm.Set(due);
    while (pc::Now() < due) alarm.Wait();
    late.push_back((pc::Now() - due) / 1e6);
  }
  Report(alarm.HighResolution() ? "alarm (high-resolution timer)" : "alarm (timer, 1 ms tick)", late);

  late.clear();
  std::mutex mutex;
  std::condition_variable never;
  for (int i = 0; i < waits; ++i) {
    const auto due = std::chrono::steady_clock::now() + std::chrono::nanoseconds(kPeriod);
    std::unique_lock lock(mutex);
    while (std::chrono::steady_clock::now() < due) never.wait_until(lock, due);
    late.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - due).count());
  }
  Report("condition variable (before)", late);
  return 0;
}
