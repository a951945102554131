#include "os/stop_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "pc/clock.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/timer.h"
#include "pc/timer_internal.h"

namespace {

using namespace std::chrono_literals;

// Runs `body` in a child process. The child must end within `limit`; one that does
// not (a deadlock) is killed and reported as -1. Otherwise its exit code, or 128 +
// the signal that ended it.
template <typename F>
int RunChild(F body, std::chrono::milliseconds limit = 1000ms) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(99);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(2ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The program's wait loop: idles until a quit is asked, then ends with 0.
[[noreturn]] void IdleUntilQuit() {
  while (!pc::QuitRequested()) pc::Idle();
  _exit(0);
}

std::atomic<pthread_t> g_timerThread;
std::atomic<bool> g_holding{false};

// Holds the timer's lock for a while on the timer thread, once.
void HoldTheLock() {
  if (g_holding.load()) return;
  // The thread first, then the flag the test waits for: it signals this thread.
  g_timerThread = pthread_self();
  g_holding = true;
  std::this_thread::sleep_for(150ms);
}

TEST(StopSignals, ASignalWhileTheTimerThreadHoldsItsLockStopsTheProgram) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const int result = RunChild([signal] {
      pc::ResetMachine({.virtualTime = false});
      os::CatchStopSignals({&pc::RequestQuit, &pc::QuitRequested});
      pc::SetTimerLockedHook(HoldTheLock);
      pc::StartTimer(1'000'000, [] {});  // 1 kHz
      while (!g_holding) std::this_thread::sleep_for(1ms);
      // Delivered to the thread that holds the lock, while it holds it.
      pthread_kill(g_timerThread.load(), signal);
      IdleUntilQuit();
    });
    EXPECT_EQ(result, 0) << (result < 0 ? "hung" : "ended badly");
  }
}

// Signals sent to the process at many moments of a busy run (timer callbacks at
// 1 kHz, the main loop idling between them) always stop it, soon.
TEST(StopSignals, ASignalAtAnyMomentStopsTheProgram) {
  for (int i = 0; i < 40; ++i) {
    const int signal = i % 3 == 0 ? SIGTERM : i % 3 == 1 ? SIGINT : SIGHUP;
    const auto delay = std::chrono::microseconds(i * 997 % 20'000);
    const int result = RunChild([signal, delay] {
      pc::ResetMachine({.virtualTime = false});
      os::CatchStopSignals({&pc::RequestQuit, &pc::QuitRequested});
      pc::StartTimer(1'000'000, [] {});
      std::thread([signal, delay] {
        std::this_thread::sleep_for(delay);
        kill(getpid(), signal);
      }).detach();
      IdleUntilQuit();
    });
    EXPECT_EQ(result, 0) << "signal " << signal << " after " << delay.count() << " us"
                         << (result < 0 ? ": hung" : "");
  }
}

TEST(StopSignals, ASecondSignalEndsTheProgramAtOnce) {
  const int result = RunChild([] {
    pc::ResetMachine({.virtualTime = false});
    os::CatchStopSignals({&pc::RequestQuit, &pc::QuitRequested});
    raise(SIGTERM);
    while (!pc::QuitRequested()) std::this_thread::sleep_for(1ms);
    raise(SIGTERM);  // while it is still stopping
    _exit(0);
  });
  EXPECT_EQ(result, 128 + SIGTERM);
}

int g_restoredPipe = -1;
void RestoreForTest() {
  const char byte = 'R';
  [[maybe_unused]] ssize_t ignored = write(g_restoredPipe, &byte, 1);
}

// What must be put right before the process dies (the terminal's modes) is put
// right by the second signal, and not by the first, which only asks to stop.
TEST(StopSignals, TheLastMomentRestoreRunsOnlyWhenASignalEndsTheProcess) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  g_restoredPipe = fds[1];
  const int result = RunChild([fds] {
    pc::ResetMachine({.virtualTime = false});
    os::CatchStopSignals({&pc::RequestQuit, &pc::QuitRequested});
    os::SetLastMomentRestore(RestoreForTest);
    raise(SIGINT);
    while (!pc::QuitRequested()) std::this_thread::sleep_for(1ms);
    char byte = 0;
    if (read(fds[0], &byte, 1) != -1 || errno != EAGAIN) _exit(3);  // ran too early
    raise(SIGHUP);
    _exit(0);
  });
  close(fds[1]);
  EXPECT_EQ(result, 128 + SIGHUP);
  std::string seen;
  char byte;
  while (read(fds[0], &byte, 1) == 1) seen += byte;
  close(fds[0]);
  EXPECT_EQ(seen, "R");
}

// A stop the starting process set to be ignored (nohup) stays ignored; the others
// are caught, and the program knows which one asked it to stop.
TEST(StopSignals, AnIgnoredSignalStaysIgnoredAndTheStopNamesItsSignal) {
  const int result = RunChild([] {
    signal(SIGHUP, SIG_IGN);
    pc::ResetMachine({.virtualTime = false});
    os::CatchStopSignals({&pc::RequestQuit, &pc::QuitRequested});
    raise(SIGHUP);
    std::this_thread::sleep_for(50ms);
    if (pc::QuitRequested() || os::StopSignal() != 0) _exit(3);
    raise(SIGTERM);
    while (!pc::QuitRequested()) std::this_thread::sleep_for(1ms);
    _exit(os::StopSignal() == SIGTERM ? 0 : 4);
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
