// The exit code after a run: a stop signal names itself only over a normal end.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "os/stop_signals.h"
#include "pc/host.h"
#include "start/start.h"

namespace {

// Each case in a process of its own: a caught signal stays caught for good.
TEST(ExitStatus, AStopSignalNeverHidesAFailure) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    int code, expected;
  } cases[] = {
      {0, 128 + SIGTERM}, {1, 1}, {2, 2}, {vunt::kExitOutputFailed, vunt::kExitOutputFailed}, {255, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EXIT(
        {
          os::CatchStopSignals({&pc::RequestQuit, &pc::QuitRequested});
          std::raise(SIGTERM);
          while (!pc::QuitRequested()) std::this_thread::yield();
          std::_Exit(vunt::ExitStatus(c.code));
        },
        ::testing::ExitedWithCode(c.expected), "");
  }
  // Without a signal the code is the run's.
  EXPECT_EXIT(std::_Exit(vunt::ExitStatus(2)), ::testing::ExitedWithCode(2), "");
}

}  // namespace
