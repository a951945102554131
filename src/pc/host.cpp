#include "pc/host.h"

#include <algorithm>
#include <atomic>

#include "pc/interrupts.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/timer.h"
#include "pc/timer_internal.h"
#include "pc/vga.h"

namespace pc {
namespace {

Host g_nullHost;
Host* g_host = &g_nullHost;
std::atomic<bool> g_quit{false};
uint32_t g_statusReadsSeen = 0;
// While paused: how long a wait lasts at most, so that notices on the host's
// screen can fade; in virtual time the host's time moves by kPausedStep each wait
// (the input script's events come this close to their time).
constexpr Nanoseconds kPausedWait = 50'000'000, kPausedStep = 10'000'000;

}  // namespace

void Host::WaitUntil(Nanoseconds deadline) { WaitForWake(deadline); }

bool Host::OpenTextConsole(std::string* error) {
  if (error) *error = "no terminal is attached";
  return false;
}

void InstallHost(Host* host) { g_host = host ? host : &g_nullHost; }
Host& CurrentHost() { return *g_host; }

bool QuitRequested() { return g_quit.load(); }
void RequestQuit() {
  g_quit = true;
  WakeIdle();
}

void Idle() {
  EnsurePoweredOn("pc::Idle (WaitForTick or another wait)");
  Host& host = CurrentHost();
  // The due callbacks run here: once before the program's state is looked at, and
  // once after the wait so that the caller's loop test sees what a callback changed
  // without waiting another round. Without a timer thread nothing else runs them;
  // with one, running them here saves its wake-up (it takes over when Idle is not
  // called for a while).
  const bool timersHere = !UsesVirtualTime();
  auto runDue = [] {
    if (UsesTimerThread())
      RunDueTimersFromIdle(Now());
    else
      FireDueTimers(Now());
  };
  if (timersHere) runDue();
  host.Pump();
  // The user asked to quit: hold Esc down (with typematic repeat) so that whoever
  // reads the keyboard now, the set-up dialogue or the intro's handler, sees it.
  if (g_quit && !KeyboardBytesPending()) KeyDown(Key{0x01});
  if (g_quit) ResumeTime();  // a paused program would never see it
  DeliverInterrupts();
  host.Present();
  if (TimePaused()) {
    // The machine's time stands still: no period and no retrace edge is due, only
    // the host's events (and a step, which lets one period through) wake it.
    if (UsesVirtualTime())
      PassPausedTime(kPausedStep);
    else
      host.WaitUntil(Now() + kPausedWait);
    if (timersHere) runDue();
    return;
  }
  Nanoseconds now = Now();
  // Sleep until the next event someone waits for: a timer period, and a retrace
  // edge only when 3DAh was read since the last wait. Virtual time always steps
  // by retrace edges too, so it moves even when nothing else is due.
  const uint32_t reads = InputStatusReads();
  const bool retraceWatched = reads != g_statusReadsSeen;
  g_statusReadsSeen = reads;
  Nanoseconds deadline = NextTimerDue();
  if (retraceWatched || UsesVirtualTime()) deadline = std::min(deadline, NextRetraceEdge(now));
  if (retraceWatched && RetraceEdgesPending()) return;  // the reader has edges to catch up on
  if (UsesVirtualTime())
    AdvanceVirtualTimeTo(deadline);
  else
    host.WaitUntil(deadline);
  if (timersHere) runDue();
}

}  // namespace pc
