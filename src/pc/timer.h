// The system timer (8253/8254 channel 0): 1193180 Hz input clock. A program
// reprograms it to a rate and hooks the timer interrupt; here that is a callback
// called once per period of 1193180000 / rate input ticks, with interrupt
// semantics: it runs to completion, and periods that were missed are not caught up.
// Real time: the callbacks run on the timer's own thread. Virtual time: they run
// inside AdvanceVirtualTimeTo on the thread that waits.
#pragma once
#include <cstdint>
#include <functional>

#include "pc/clock.h"

namespace pc {

using TimerId = int;

// rateMilliHz: thousandths of a hertz (60000 = 60 Hz). Returns an id > 0, or 0 when
// the rate is 0.
TimerId StartTimer(uint32_t rateMilliHz, std::function<void()> callback);
// After it returns the callback is not running and never runs again.
void StopTimer(TimerId id);
void StopAllTimers();

// Period in nanoseconds for a rate, as the 1.19318 MHz divider gives it.
Nanoseconds TimerPeriod(uint32_t rateMilliHz);
// The earliest time any timer falls due, or INT64_MAX when none runs.
Nanoseconds NextTimerDue();

}  // namespace pc
