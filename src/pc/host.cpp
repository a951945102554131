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
void (*g_idleHook)() = nullptr;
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

void SetIdleHook(void (*hook)()) { g_idleHook = hook; }

namespace {

// A fast run (seeking) re-runs the program in virtual time with nothing shown and
// no input taken: the clock jumps to the next timer period or retrace edge, as a
// virtual machine's wait does.
void FastIdle() {
  const Nanoseconds now = Now();
  const Nanoseconds deadline = std::min({NextTimerDue(), NextRetraceEdge(now), FastRunUntil()});
  AdvanceVirtualTimeTo(deadline);
}

void IdleBody();

}  // namespace

void Idle() {
  EnsurePoweredOn("pc::Idle (WaitForTick or another wait)");
  if (g_idleHook) g_idleHook();
  if (FastRunning())
    FastIdle();
  else
    IdleBody();
  if (g_idleHook) g_idleHook();
}

namespace {

void IdleBody() {
  Host& host = CurrentHost();
  const bool virtualTime = UsesVirtualTime();
  const bool timerThread = !virtualTime && UsesTimerThread();
  const Nanoseconds entered = Now();
  // The due callbacks run here in real time: once before the program's state is
  // looked at, and once after the wait so that the caller's loop test sees what a
  // callback changed without waiting another round. Without a timer thread nothing
  // else runs them; with one, Idle runs those due while it is in progress and saves
  // the thread's wake-ups (it runs each at its time while the program computes).
  if (timerThread)
    BeginIdleTimers(entered);
  else if (!virtualTime)
    FireDueTimers(entered);
  // A wait right after reading 3DAh is a wait on the retrace: the port tells the
  // reader of the edges that come meanwhile, however late it wakes.
  const uint32_t reads = InputStatusReads();
  const bool retraceWatched = reads != g_statusReadsSeen;
  g_statusReadsSeen = reads;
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
    // A frame step moved the clock to the next period: its callbacks run now.
    if (timerThread)
      EndIdleTimers(Now());
    else if (!virtualTime)
      FireDueTimers(Now());
    return;
  }
  Nanoseconds now = Now();
  // Sleep until the next event someone waits for: a timer period, and a retrace
  // edge only when 3DAh was read since the last wait. Virtual time always steps
  // by retrace edges too, so it moves even when nothing else is due.
  Nanoseconds deadline = NextTimerDue();
  if (retraceWatched || virtualTime) deadline = std::min(deadline, NextRetraceEdge(now));
  // With edges to catch up on, the reader goes on reading at once.
  if (!(retraceWatched && RetraceEdgesPending())) {
    if (virtualTime)
      AdvanceVirtualTimeTo(host.VirtualWakeUp(deadline));
    else
      host.WaitUntil(deadline);
  }
  const Nanoseconds woke = Now();
  if (timerThread)
    EndIdleTimers(woke);
  else if (!virtualTime)
    FireDueTimers(woke);
  // The wait lasts until Idle gives the program back control: the callbacks' time
  // is not work between the wait and the next read.
  if (retraceWatched) NoteRetraceWait(entered, Now());
}

}  // namespace
}  // namespace pc
