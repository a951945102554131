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

/// The watcher's pause: the machine's time stands still (timer periods, retrace
/// edges and everything measured by the clock), while the host's own time runs on.
/// Resuming goes on from the very moment it stopped, so a run with a pause is the
/// same run, shifted. Both do nothing when already in that state.
void PauseTime();
/// Ends the pause (see PauseTime).
void ResumeTime();
/// Whether the machine's time is paused.
bool TimePaused();
/// While paused: lets exactly one timer period through (the clock moves to the next
/// period's due time and its callbacks run, in virtual time at once, in real time at
/// the next Idle). False when not paused or no timer runs.
bool StepTime();
/// The host's own time (input scripts, notices, waits): the machine's time plus
/// every span spent paused.
Nanoseconds HostNow();
/// Virtual time while paused: the host's time moves on by `span`, the machine's not.
void PassPausedTime(Nanoseconds span);

/// Seeking: the machine's time jumps to `t` (back or forward) and from there runs
/// virtual, as fast as the program computes, with the host's time standing still,
/// until EndFastRun. Idle then neither takes input nor presents, and the timer
/// thread sleeps. A pause in force is lifted meanwhile and comes back at the end.
/// Unlike every other reading, Now() can go back here: the program is re-run from
/// an earlier moment.
/// The run's waits stop at `until` at the latest, for whoever ends it there.
void BeginFastRun(Nanoseconds t, Nanoseconds until);
/// Where the fast run's waits stop at the latest.
Nanoseconds FastRunUntil();
/// Ends the fast run at the machine's time now: real time goes on from there (or
/// virtual time, for a virtual machine), paused if it was paused before.
void EndFastRun();
/// True between BeginFastRun and EndFastRun.
bool FastRunning();

/// Virtual time only: moves the clock forward to t (an earlier t does nothing), firing every
/// system-timer period that falls due on the way, in time order.
void AdvanceVirtualTimeTo(Nanoseconds t);

}  // namespace pc
