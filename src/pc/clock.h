// One clock for the whole machine. Real: the host's steady clock. Virtual: starts
// at 0 and moves only when the program waits (Idle), so a run is deterministic.
#pragma once
#include <cstdint>

namespace pc {

using Nanoseconds = int64_t;

Nanoseconds Now();          // since power-on
bool UsesVirtualTime();
void UseVirtualTime(bool on);  // also restarts the clock at 0

// Virtual time only: moves the clock forward to t (never back), firing every
// system-timer period that falls due on the way, in time order.
void AdvanceVirtualTimeTo(Nanoseconds t);

}  // namespace pc
