/// @file
/// @brief The system timer (8253/8254 channel 0): 1193180 Hz input clock. A program
/// reprograms it to a rate and hooks the timer interrupt; here that is a callback
/// called once per period of 1193180000 / rate input ticks, with interrupt
/// semantics: it runs to completion, and like a PC's timer it loses no period: when
/// the callbacks run late, every period that has passed gets its call, in order (at
/// most a second's worth; older ones are dropped and counted).
/// Real time: while the program computes, the callbacks run at their times on the
/// timer's own thread, as the interrupt breaks in; while it waits in Idle(), Idle
/// runs those that fall due before it returns (the program sees nothing before
/// then), which spares the timer thread a wake-up. Where there are no threads (a
/// browser page) Idle() runs them all, once they are due.
/// Virtual time: they run inside AdvanceVirtualTimeTo on the thread that waits.
#pragma once
#include <cstdint>
#include <functional>

#include "pc/clock.h"

namespace pc {

/// Names a running timer for StopTimer; 0 names none.
using TimerId = int;

/// Calls callback once per period of the rate, from now on.
/// @param rateMilliHz thousandths of a hertz (60000 = 60 Hz); 0 starts nothing.
/// @param callback runs with interrupt semantics; an empty one starts nothing.
/// @return an id > 0, or 0 when nothing was started.
TimerId StartTimer(uint32_t rateMilliHz, std::function<void()> callback);
/// After it returns the callback is not running and never runs again. An id that
/// names no running timer (0, or one already stopped) does nothing.
void StopTimer(TimerId id);
/// Stops every timer, as StopTimer does for each.
void StopAllTimers();

/// Period in nanoseconds for a rate in thousandths of a hertz, as the 1.19318 MHz
/// divider gives it (at least one input tick); 0 for a rate of 0.
Nanoseconds TimerPeriod(uint32_t rateMilliHz);
/// The earliest time any timer falls due, or INT64_MAX when none runs.
Nanoseconds NextTimerDue();
/// The period of the timer that falls due first, or 0 when none runs.
Nanoseconds NextTimerPeriod();
/// Periods dropped since StopAllTimers (machine reset) because a wake-up came more
/// than a second late.
uint64_t DroppedTimerPeriods();

}  // namespace pc
