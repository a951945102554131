// Time keeping in real time, meant to run on a loaded machine (bench/whole_runs.sh
// starts busy processes on every core around it):
//   - the sound kit's refresh-rate measurement, 25 times: each answer against the
//     text mode's 70.086 Hz (goal: every one within 0.5%);
//   - a system timer at that rate for 10 s while the main thread waits the way the
//     intro's frame loop does (Idle in a loop): periods counted against the elapsed
//     time (goal: within 1%), and the periods dropped.
// Exit status 0 when both goals are met.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "kit/kit.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/timer.h"

int main() {
  pc::ResetMachine({.virtualTime = false});
  constexpr double kTextHz = 70.086;
  std::vector<double> rates;
  int within = 0;
  for (int run = 0; run < 25; ++run) {
    const double hz = kit::GetDisplayRefreshRate() / 1000.0;
    rates.push_back(hz);
    within += std::fabs(hz / kTextHz - 1) <= 0.005;
  }
  const auto [low, high] = std::minmax_element(rates.begin(), rates.end());
  std::printf("refresh rate: %d of 25 within 0.5%% of %.3f Hz (lowest %.3f, highest %.3f)\n", within, kTextHz,
              *low, *high);

  std::atomic<uint32_t> ticks{0};
  const uint32_t milliHz = 70086;
  const auto start = std::chrono::steady_clock::now();
  pc::TimerId id = pc::StartTimer(milliHz, [&] { ++ticks; });
  const auto end = start + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) pc::Idle();
  const uint32_t counted = ticks.load();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  pc::StopTimer(id);
  const double due = elapsed * 1e9 / static_cast<double>(pc::TimerPeriod(milliHz));
  const double error = counted / due - 1;
  std::printf("timer: %u periods counted, %.1f due in %.3f s (%+.2f%%), %llu dropped\n", counted, due,
              elapsed, 100 * error, static_cast<unsigned long long>(pc::DroppedTimerPeriods()));
  const bool ok = within == 25 && std::fabs(error) <= 0.01;
  std::printf("%s\n", ok ? "goals met" : "GOAL MISSED");
  return ok ? 0 : 1;
}
