/// @file
/// @brief One clock for the whole machine. Real: the host's steady clock. Virtual: starts
/// at 0 and moves only when the program waits (Idle), so a run is deterministic.
#pragma once
#include <cstdint>

/// The virtual PC: the hardware the system's code talks to.
namespace pc {

/// A time or a duration on the machine's clock, in nanoseconds.
using Nanoseconds = int64_t;

/// The clock's time since power-on (or since the last UseVirtualTime), never less
/// than a previous reading.
Nanoseconds Now();
/// True when the clock is virtual: it moves only while the program waits.
bool UsesVirtualTime();
/// Chooses the virtual clock (true) or the real one (false); either way the clock
/// restarts at 0.
void UseVirtualTime(bool on);

/// Virtual time only: moves the clock forward to t (an earlier t does nothing), firing every
/// system-timer period that falls due on the way, in time order.
void AdvanceVirtualTimeTo(Nanoseconds t);

}  // namespace pc
