// The start's desktop parts (Linux and Windows): what the program prints reaches the terminal or the
// window's text screen through a relay, Ctrl+C stops it as Esc does, and frames can
// be saved as pictures.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "os/console_relay.h"
#include "os/stop_signals.h"
#include "start/desktop/frame_dumps.h"
#include "start/platform.h"
#include "start/start.h"

namespace vunt::platform {
namespace {

std::unique_ptr<FrameDumps> g_dumps;

}  // namespace

void HostInstalled(pc::Host& installed) {
  // What the program prints shows as the PC showed it: code page 437 in the
  // terminal's characters, and on the window's text screen when text mode is there.
  os::StartStdoutRelay(
      {.terminalCharset = os::StdoutIsTerminal(), .forTextScreen = installed.ShowsTextInWindow()});
}

void Started(const char* programName) {
  os::CatchStopSignals({&pc::RequestQuit, &pc::QuitRequested});
  g_dumps = std::make_unique<FrameDumps>();
  if (!g_dumps->Error().empty()) {
    std::fprintf(stderr, "%s: %s\n", programName, g_dumps->Error().c_str());
    std::exit(kExitNoHost);  // set up otherwise than asked, the run would be of no use
  }
}

void FrameEnded(uint32_t frame, const char* programName) {
  if (g_dumps) g_dumps->Frame(frame, programName);
}

void Finishing() { os::FinishStdoutRelay(); }

int ExitStatus(int code, const char* programName) {
  std::cout.flush();
  // A write that failed earlier left the stream's error flag, but not its reason.
  errno = 0;
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  int error = failed ? errno : 0;
  os::FinishStdoutRelay();  // what is relayed has been written (or not) once it returns
  if (!failed) error = os::StdoutRelayError();
  if (failed || error != 0) {
    std::fprintf(stderr, "%s: cannot write to standard output%s%s\n", programName, error ? ": " : "",
                 error ? std::strerror(error) : "");
    if (code == 0) return kExitOutputFailed;
  }
  const int signal = os::StopSignal();
  return code == 0 && signal != 0 ? 128 + signal : code;
}

}  // namespace vunt::platform
