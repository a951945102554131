// Between the clock, the timer and the idle wait; not for system code.
#pragma once
#include <chrono>

#include "pc/clock.h"

namespace pc {

// Virtual time, and real time without the timer thread: runs the callback of every
// timer period due at or before t, in time order (a late wake-up delivers all the
// periods it slept through, up to about a second's worth).
void FireDueTimers(Nanoseconds t);
// Real time with the timer thread: Idle begins and ends with these. In between the
// program sees nothing, so the callbacks due meanwhile are run here, on Idle's
// thread (at t, at the start and at the end), and the timer thread need not wake
// up for them; at any other time it runs each at its due time.
void BeginIdleTimers(Nanoseconds t);
void EndIdleTimers(Nanoseconds t);
// Real time: callbacks on the timer's own thread (true) or from Idle() (false).
// Set while no timer runs (machine reset).
void UseTimerThread(bool on);
bool UsesTimerThread();
// Real time: the steady-clock point of machine time t.
std::chrono::steady_clock::time_point RealTimePoint(Nanoseconds t);
// Real time: sleeps until the deadline or until a timer has fired or WakeIdle is called.
void WaitForWake(Nanoseconds deadline);
void WakeIdle();
// For tests: when the timer thread is set to wake next; INT64_MAX when it sleeps
// until something changes (or there is no timer thread).
Nanoseconds TimerThreadWakeUp();
// The clock resumed after a pause: the timer thread, which sleeps through a
// pause, looks at its timers again.
void TimeResumed();
// For tests of what may run while the timer thread holds its lock: `hook` is
// called on that thread, with the lock held, after every callback it runs.
void SetTimerLockedHook(void (*hook)());

}  // namespace pc
