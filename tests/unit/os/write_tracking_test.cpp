// Write tracking in whatever state a process may start in: SIGSEGV blocked or
// ignored (both survive exec), another handler installed first, an alternate
// signal stack. Each case runs in a child of its own, since the handler is
// installed once per process.
#include "os/write_tracking.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

const size_t kPage = 4096;

// Someone else's page, made read-only, which the earlier handler fixes when written.
uint8_t* g_foreignPage = nullptr;
volatile sig_atomic_t g_foreignFaults = 0;
volatile sig_atomic_t g_foreignOnAltStack = 0;
uint8_t* g_altStack = nullptr;
const size_t kAltStackBytes = 64 * 1024;

void NoteForeignFault() {
  int local = 0;
  const auto* at = reinterpret_cast<uint8_t*>(&local);
  if (g_altStack && at >= g_altStack && at < g_altStack + kAltStackBytes) g_foreignOnAltStack = 1;
  g_foreignFaults = g_foreignFaults + 1;
  mprotect(g_foreignPage, kPage, PROT_READ | PROT_WRITE);
}
void ForeignInfoHandler(int, siginfo_t*, void*) { NoteForeignFault(); }
void ForeignPlainHandler(int) { NoteForeignFault(); }

void InstallForeign(bool withInfo, int flags) {
  struct sigaction action {};
  if (withInfo)
    action.sa_sigaction = ForeignInfoHandler;
  else
    action.sa_handler = ForeignPlainHandler;
  action.sa_flags = flags | (withInfo ? SA_SIGINFO : 0);
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::_Exit(1);
}

enum class Start { kPlain, kBlocked, kIgnored, kForeignInfo, kForeignPlain, kForeignOnAltStack };

// In the child: the window tracked from the state `start`, one write caught on
// this thread and one on a thread started after, then a fault that is not ours.
[[noreturn]] void TrackFrom(Start start) {
  g_foreignPage =
      static_cast<uint8_t*>(mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  sigset_t segv;
  sigemptyset(&segv);
  sigaddset(&segv, SIGSEGV);
  switch (start) {
    case Start::kPlain: break;
    case Start::kBlocked: pthread_sigmask(SIG_BLOCK, &segv, nullptr); break;
    case Start::kIgnored: signal(SIGSEGV, SIG_IGN); break;
    case Start::kForeignInfo: InstallForeign(true, 0); break;
    case Start::kForeignPlain: InstallForeign(false, 0); break;
    case Start::kForeignOnAltStack: {
      g_altStack = static_cast<uint8_t*>(
          mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
      stack_t stack{};
      stack.ss_sp = g_altStack;
      stack.ss_size = kAltStackBytes;
      if (sigaltstack(&stack, nullptr) != 0) Fail("no alternate stack");
      InstallForeign(true, SA_ONSTACK);
      break;
    }
  }
  os::AllowWriteTracking();
  auto* window = static_cast<uint8_t*>(
      mmap(nullptr, os::kTrackedWindowBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (!os::TrackWindowWrites(window)) Fail("not tracked");
  if (os::TakeWrittenPages() != 0xFFFFu) Fail("the first look is not every page");
  window[5 * kPage + 1] = 1;
  std::thread([window] { window[7 * kPage] = 2; }).join();
  if (os::TakeWrittenPages() != ((1u << 5) | (1u << 7))) Fail("the writes were not noted");
  if (window[5 * kPage + 1] != 1 || window[7 * kPage] != 2) Fail("a write was lost");
  if (start == Start::kForeignInfo || start == Start::kForeignPlain || start == Start::kForeignOnAltStack) {
    mprotect(g_foreignPage, kPage, PROT_READ);
    *reinterpret_cast<volatile uint8_t*>(g_foreignPage) = 3;
    if (g_foreignFaults != 1 || g_foreignPage[0] != 3) Fail("the earlier handler did not get its fault");
    if (start == Start::kForeignOnAltStack && !g_foreignOnAltStack) Fail("not on the alternate stack");
  }
  std::_Exit(0);
}

TEST(WriteTrackingDeathTest, CatchesWritesWhateverStateTheProcessStartsIn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    Start start;
    const char* name;
  } cases[] = {
      {Start::kPlain, "plain"},
      {Start::kBlocked, "SIGSEGV blocked"},
      {Start::kIgnored, "SIGSEGV ignored"},
      {Start::kForeignInfo, "an earlier SA_SIGINFO handler"},
      {Start::kForeignPlain, "an earlier plain handler"},
      {Start::kForeignOnAltStack, "an earlier handler on an alternate stack"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(TrackFrom(c.start), testing::ExitedWithCode(0), "");
  }
}

// The fault goes on to whatever handled SIGSEGV before ours: the default action kills
// the process by the signal; a sanitizer's handler (the sanitizer builds install one
// before main) reports it and exits with a failure. Exit code 2 is the test's own: the
// tracking did not start.
bool DiedOfTheFault(int status) {
  return (WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) ||
         (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 2);
}

TEST(WriteTrackingDeathTest, AFaultOutsideTheTrackedMemoryStillKills) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGSEGV ignored" : "default");
    EXPECT_EXIT(
        {
          if (ignored) signal(SIGSEGV, SIG_IGN);
          os::AllowWriteTracking();
          auto* window = static_cast<uint8_t*>(mmap(nullptr, os::kTrackedWindowBytes, PROT_READ | PROT_WRITE,
                                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
          if (!os::TrackWindowWrites(window)) std::_Exit(2);
          auto* other = static_cast<volatile uint8_t*>(
              mmap(nullptr, kPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
          *other = 1;
          std::_Exit(0);
        },
        DiedOfTheFault, "");
  }
}

}  // namespace
