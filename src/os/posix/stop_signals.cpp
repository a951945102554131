#include "os/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <thread>

namespace os {
namespace {

// A signal handler may do almost nothing safely: no locks, no allocation. It only
// marks the request and writes one byte to a pipe; a thread of our own reads the
// pipe and asks the machine to quit from ordinary code, where taking the timer's
// lock to wake the main loop is allowed. The handler never waits for anything, so
// it cannot deadlock whatever the thread it interrupted was holding.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used in a signal handler");
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

std::atomic<void (*)()> g_lastMoment{nullptr};
// Set once, before any handler is installed; only read afterwards.
StopHooks g_hooks{};
static_assert(std::atomic<void (*)()>::is_always_lock_free, "used in a signal handler");

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Which of them have our handler (the others were ignored when the program started);
// set before the handlers are installed, only read afterwards.
bool g_caught[std::size(kSignals)] = {};

void OnSignal(int signal) {
  // `requested` is a lock-free read: a quit asked by other means (the
  // window's close button) followed by Ctrl+C also ends the program at once.
  if (g_signalled.exchange(true) || g_hooks.requested()) {
    // Default actions first, and unblocked: should the restore wait (a terminal that
    // takes no output), one more signal still ends the process.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigset_t stops;
    sigemptyset(&stops);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      if (!g_caught[i]) continue;
      sigaction(kSignals[i], &action, nullptr);
      sigaddset(&stops, kSignals[i]);
    }
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    if (void (*restore)() = g_lastMoment.load()) restore();
    raise(signal);
    return;
  }
  g_stopSignal = signal;
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(g_pipe[1], &byte, 1);
  errno = saved;
}

void PassOnRequests() {
  char byte;
  for (;;) {
    const ssize_t got = read(g_pipe[0], &byte, 1);
    if (got == 1) {
      g_hooks.request();
      return;  // a second signal ends the process in the handler
    }
    if (got < 0 && errno == EINTR) continue;
    return;
  }
}

}  // namespace

void CatchStopSignals(StopHooks hooks) {
  if (g_pipe[0] >= 0) return;
  g_hooks = hooks;
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return;  // no pipe: the default action stays
  // The thread blocks these signals so that it is never the one interrupted.
  sigset_t stops, previous;
  sigemptyset(&stops);
  for (int s : kSignals) sigaddset(&stops, s);
  pthread_sigmask(SIG_BLOCK, &stops, &previous);
  std::thread(PassOnRequests).detach();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction previous {};
    if (sigaction(kSignals[i], nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    g_caught[i] = true;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(kSignals[i], &action, nullptr);
  }
}

void SetLastMomentRestore(void (*restore)()) { g_lastMoment = restore; }

int StopSignal() { return g_stopSignal; }

}  // namespace os
