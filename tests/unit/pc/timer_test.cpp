#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "pc/clock.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/timer.h"
#include "pc/timer_internal.h"

namespace {

TEST(Timer, PeriodComesFromThePitDivider) {
  // 1193180000 / 60000 = 19886 input ticks of 1/1193180 s.
  EXPECT_EQ(pc::TimerPeriod(60000), 19886LL * 1000000000LL / 1193180LL);
  EXPECT_EQ(pc::TimerPeriod(0), 0);
}

TEST(Timer, VirtualTimeFiresEachPeriodInOrder) {
  pc::ResetMachine({.virtualTime = true});
  std::vector<int> calls;
  pc::StartTimer(60000, [&] { calls.push_back(1); });
  pc::StartTimer(60000, [&] { calls.push_back(2); });
  pc::AdvanceVirtualTimeTo(1'000'000'000);
  ASSERT_EQ(calls.size(), 120u);
  for (size_t i = 0; i < calls.size(); i += 2) {
    EXPECT_EQ(calls[i], 1);
    EXPECT_EQ(calls[i + 1], 2);
  }
}

// A wake-up that comes late (the thread was not scheduled) still delivers every
// period that passed, interleaved by due time, so a tick counter keeps real time.
TEST(Timer, LateWakeUpDeliversEveryDuePeriodInOrder) {
  pc::ResetMachine({.virtualTime = true});
  const pc::Nanoseconds fast = pc::TimerPeriod(100000), slow = pc::TimerPeriod(40000);
  std::vector<pc::Nanoseconds> dueTimes;
  std::vector<pc::Nanoseconds> fastDue, slowDue;
  pc::StartTimer(100000, [&] {
    fastDue.push_back(fast * static_cast<int64_t>(fastDue.size() + 1));
    dueTimes.push_back(fastDue.back());
  });
  pc::StartTimer(40000, [&] {
    slowDue.push_back(slow * static_cast<int64_t>(slowDue.size() + 1));
    dueTimes.push_back(slowDue.back());
  });
  // One wake-up 95 ms late, then one more 200 ms late.
  pc::FireDueTimers(95'000'000);
  EXPECT_EQ(fastDue.size(), 9u);
  EXPECT_EQ(slowDue.size(), 3u);
  pc::FireDueTimers(295'000'000);
  EXPECT_EQ(fastDue.size(), static_cast<size_t>(295'000'000 / fast));
  EXPECT_EQ(slowDue.size(), static_cast<size_t>(295'000'000 / slow));
  EXPECT_TRUE(std::is_sorted(dueTimes.begin(), dueTimes.end()));
  EXPECT_EQ(pc::DroppedTimerPeriods(), 0u);
  // The next period is the first one not yet delivered, not the next after now.
  EXPECT_EQ(pc::NextTimerDue(), std::min(fast * static_cast<int64_t>(fastDue.size() + 1),
                                         slow * static_cast<int64_t>(slowDue.size() + 1)));
}

TEST(Timer, WakeUpLaterThanASecondDropsAndCountsTheOlderPeriods) {
  pc::ResetMachine({.virtualTime = true});
  const pc::Nanoseconds period = pc::TimerPeriod(100000);  // 10 ms
  int count = 0;
  pc::StartTimer(100000, [&] { ++count; });
  pc::FireDueTimers(5'000'000'000);  // five seconds asleep
  const int64_t due = 5'000'000'000 / period;
  EXPECT_EQ(count + static_cast<int64_t>(pc::DroppedTimerPeriods()), due);
  // About a second's worth is delivered, no more.
  EXPECT_GE(count, 1'000'000'000 / period - 1);
  EXPECT_LE(count, 1'000'000'000 / period + 1);
  pc::ResetMachine({.virtualTime = true});
  EXPECT_EQ(pc::DroppedTimerPeriods(), 0u);
}

TEST(Timer, StoppedTimerNeverFiresAgain) {
  pc::ResetMachine({.virtualTime = true});
  int count = 0;
  pc::TimerId id = pc::StartTimer(100000, [&] { ++count; });
  pc::AdvanceVirtualTimeTo(100'000'000);
  EXPECT_EQ(count, 10);
  pc::StopTimer(id);
  pc::AdvanceVirtualTimeTo(1'000'000'000);
  EXPECT_EQ(count, 10);
}

TEST(Timer, RealTimeTimerRunsOnItsOwnThreadUntilStopped) {
  pc::ResetMachine({.virtualTime = false});
  std::atomic<int> count{0};
  std::atomic<bool> otherThread{false};
  auto main = std::this_thread::get_id();
  pc::TimerId id = pc::StartTimer(500000, [&] {
    ++count;
    otherThread = std::this_thread::get_id() != main;
  });
  auto start = std::chrono::steady_clock::now();
  while (count < 5 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  pc::StopTimer(id);
  int stopped = count;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(stopped, 5);
  EXPECT_EQ(count, stopped);
  EXPECT_TRUE(otherThread);
}

// A main flow that waits through Idle runs the due callbacks itself, so the timer
// thread need not wake up for each; when the flow stops calling Idle, the timer
// thread runs them at their times, and no period is lost either way.
TEST(Timer, IdleRunsTheDueCallbacksAndTheTimerThreadTakesOverWhenItStops) {
  pc::ResetMachine({.virtualTime = false});
  std::atomic<int> onMain{0}, onOther{0};
  const auto main = std::this_thread::get_id();
  const pc::Nanoseconds period = pc::TimerPeriod(1000000);  // 1 kHz
  const pc::Nanoseconds start = pc::Now();
  pc::TimerId id =
      pc::StartTimer(1000000, [&] { ++(std::this_thread::get_id() == main ? onMain : onOther); });
  // At least 200 ms, longer while the main thread has not yet had a turn (a very
  // busy machine).
  while (pc::Now() - start < 200'000'000 || (onMain == 0 && pc::Now() - start < 2'000'000'000)) pc::Idle();
  const pc::Nanoseconds before = pc::Now();
  const int idled = onMain + onOther;
  const pc::Nanoseconds after = pc::Now();
  // Every period due by then, none ahead of its time; on a busy machine the timer
  // thread may not yet have run those that fell due since Idle returned.
  EXPECT_LE(idled, (after - start) / period + 1);
  EXPECT_GE(idled, (before - start) / period - 20);
  // How many Idle runs depends on how late the main thread's wake-ups come on this
  // machine (the timer thread runs those that fall due between Idle calls).
  EXPECT_GT(onMain, 0) << "Idle runs them";
  // No Idle for 300 ms: the timer thread delivers them (late only by its own
  // wake-ups' lateness on a busy machine); without it none would run.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const pc::Nanoseconds elapsed = pc::Now() - start;
  EXPECT_GE(onMain + onOther, (elapsed - 150'000'000) / period);
  pc::StopTimer(id);
}

// While the program computes, each period runs at its time on the timer thread, as
// the interrupt would break in, also right after Idle has been running them: a
// frame's work does not hold the tick back until its next wait. (How soon the
// thread gets a processor is up to the machine: on a very busy one it may not in
// 45 ms, so the work is tried three times.)
TEST(Timer, PeriodsFallingDueWhileTheProgramComputesRunAtTheirTimes) {
  pc::ResetMachine({.virtualTime = false});
  std::atomic<int> count{0};
  pc::TimerId id = pc::StartTimer(1000000, [&] { ++count; });  // 1 kHz
  int during = 0;
  for (int attempt = 0; attempt < 3 && during == 0; ++attempt) {
    pc::Nanoseconds start = pc::Now();
    while (pc::Now() - start < 20'000'000) pc::Idle();
    const int before = count;
    start = pc::Now();
    while (pc::Now() - start < 45'000'000) {
    }  // 45 ms of work, no Idle
    during = count - before;
  }
  pc::StopTimer(id);
  EXPECT_GT(during, 0);
}

// The same, without leaving it to the machine: once Idle returns the timer thread
// is set to wake at the next period, and while Idle waits it is not (Idle runs
// that period itself, so a wait costs one wake-up a period).
TEST(Timer, TheTimerThreadIsSetForThePeriodsThatFallDueOutsideIdle) {
  pc::ResetMachine({.virtualTime = false});
  struct WatchingHost : pc::Host {
    std::vector<pc::Nanoseconds> wakeUpsWhileWaiting;
    void WaitUntil(pc::Nanoseconds deadline) override {
      wakeUpsWhileWaiting.push_back(pc::TimerThreadWakeUp());
      pc::Host::WaitUntil(deadline);
    }
  } host;
  pc::InstallHost(&host);
  pc::TimerId id = pc::StartTimer(20000, [] {});  // 20 Hz: no period falls due while looking
  int checked = 0;
  for (int i = 0; i < 5; ++i) {
    pc::Idle();
    const pc::Nanoseconds due = pc::NextTimerDue(), wakeUp = pc::TimerThreadWakeUp();
    if (due != pc::NextTimerDue()) continue;  // a period came meanwhile after all
    EXPECT_EQ(wakeUp, due);
    ++checked;
  }
  pc::StopTimer(id);
  pc::InstallHost(nullptr);
  EXPECT_GT(checked, 0);
  ASSERT_FALSE(host.wakeUpsWhileWaiting.empty());
  for (pc::Nanoseconds w : host.wakeUpsWhileWaiting) EXPECT_EQ(w, INT64_MAX);
}

// A callback run by Idle may stop its own timer, as one run by the timer thread may.
// The id is known only once StartTimer has returned; a callback on the timer thread
// can come first and waits for it.
TEST(Timer, CallbackRunByIdleStopsItsOwnTimer) {
  pc::ResetMachine({.virtualTime = false});
  std::atomic<int> calls{0};
  std::atomic<pc::TimerId> id{0};
  id = pc::StartTimer(1000000, [&] {
    ++calls;
    pc::TimerId mine;
    while ((mine = id.load()) == 0) std::this_thread::yield();
    pc::StopTimer(mine);
  });
  const pc::Nanoseconds start = pc::Now();
  while (pc::Now() - start < 20'000'000) pc::Idle();
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(calls, 1);
}

// Without a timer thread (a browser page) nothing breaks in: the callbacks run on
// the main thread, inside Idle(), once they are due, and a busy wait through Idle()
// sees them as it would see an interrupt.
TEST(TimerTest, WithoutTimerThreadCallbacksRunInsideIdleOnTheMainThread) {
  pc::ResetMachine({.virtualTime = false, .timerThread = false});
  int count = 0;
  bool otherThread = false;
  auto main = std::this_thread::get_id();
  pc::TimerId id = pc::StartTimer(1000000, [&] {  // 1 kHz: due long before a retrace
    ++count;
    otherThread |= std::this_thread::get_id() != main;
  });
  // Several periods pass outside Idle: nothing runs behind the program's back.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(count, 0);
  // One Idle runs what is overdue (missed periods are not caught up) ...
  pc::Idle();
  EXPECT_GE(count, 1);
  // ... and an Idle that waits for the next period returns with it run, so a
  // busy wait ends on its first round after the callback.
  int before = count;
  pc::Idle();
  EXPECT_GT(count, before);
  before = count;
  while (count < before + 5) pc::Idle();
  pc::StopTimer(id);
  int stopped = count;
  for (int i = 0; i < 5; ++i) pc::Idle();
  EXPECT_EQ(count, stopped);
  EXPECT_FALSE(otherThread);
}

}  // namespace
