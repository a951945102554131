// Stop requests on Windows: Ctrl+C and Ctrl+Break in the console (as SIGINT), the
// console window closed, logoff or shutdown (as SIGTERM) stop the program as Esc
// does; a second Ctrl+C while it is still stopping ends it at once. The window's
// close button reaches the program through SDL's quit event, as on the other systems.
//
// Windows runs the handler on a thread of its own, where asking the machine to quit
// is allowed: no pipe and no thread of ours are needed.
#include "os/stop_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace os {
namespace {

std::atomic<bool> g_installed{false};
std::atomic<bool> g_signalled{false};
std::atomic<int> g_stopSignal{0};
std::atomic<void (*)()> g_lastMoment{nullptr};
// Set once, before any handler is installed; only read afterwards.
StopHooks g_hooks{};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  if (g_signalled.exchange(true) || g_hooks.requested()) {
    if (void (*restore)() = g_lastMoment.load()) restore();
    ExitProcess(128 + signal);
  }
  g_stopSignal = signal;
  g_hooks.request();
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // Windows ends the process as soon as this returns (after 5 s at the latest):
    // the program gets that long to finish in order, and its exit ends this wait.
    Sleep(4500);
  }
  return TRUE;
}

}  // namespace

void CatchStopSignals(StopHooks hooks) {
  if (g_installed.exchange(true)) return;
  g_hooks = hooks;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void SetLastMomentRestore(void (*restore)()) { g_lastMoment = restore; }

int StopSignal() { return g_stopSignal; }

}  // namespace os
