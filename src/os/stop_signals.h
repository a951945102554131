// Ctrl+C (SIGINT), SIGTERM and a closed terminal (SIGHUP) stop a program the
// orderly way, as Esc does; a second one while it is still stopping ends it at once.
// A signal that the starting process set to be ignored (nohup) stays ignored.
#pragma once

namespace os {

// What a stop asks of the program. `request` starts the orderly stop (from a thread
// of ours, never inside a signal handler); `requested` says whether a stop is under
// way already by other means (the window's close button), and is called inside the
// handler, so it must be a lock-free read.
struct StopHooks {
  void (*request)();
  bool (*requested)();
};

// Installs the handlers and starts the thread that passes the request on. Call
// once, early; calling again does nothing.
void CatchStopSignals(StopHooks hooks);

// What must still be put right when a second signal ends the process at once (the
// terminal's modes, say). `restore` runs inside the signal handler, so it may only
// make async-signal-safe calls (write, tcsetattr, dup2, unlink). There is one: a
// later call replaces it, nullptr removes it.
void SetLastMomentRestore(void (*restore)());

// The signal that asked the program to stop; 0 while none has.
int StopSignal();

}  // namespace os
