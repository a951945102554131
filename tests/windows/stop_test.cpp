// Stop requests on Windows: Ctrl+C in the console asks the program to stop as Esc
// does (SIGINT); a second one while it is still stopping ends the process at once
// with 128 + SIGINT, after the last-moment restore.
#include <gtest/gtest.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "os/stop_signals.h"
#include "pc/host.h"

namespace {

bool WaitForQuit() {
  for (int i = 0; i < 500 && !pc::QuitRequested(); ++i) Sleep(10);
  return pc::QuitRequested();
}

void Restore() { std::fputs("restored\n", stderr); }

TEST(StopRequests, CtrlCAsksToStopAndASecondOneEndsTheProcess) {
  // In a child process (a death test), whose console events are its own.
  EXPECT_EXIT(
      {
        FreeConsole();
        AllocConsole();
        os::CatchStopSignals({&pc::RequestQuit, &pc::QuitRequested});
        os::SetLastMomentRestore(Restore);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        if (!WaitForQuit() || os::StopSignal() != SIGINT) std::exit(3);
        GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        Sleep(5000);
        std::exit(4);  // the second request did not end it
      },
      testing::ExitedWithCode(128 + SIGINT), "restored");
}

}  // namespace
