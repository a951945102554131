// The start's desktop parts: what the program prints reaches the terminal or the
// window's text screen through a relay, Ctrl+C stops it as Esc does, and frames can
// be saved as pictures.
#include <unistd.h>

#include <memory>

#include "host/console_relay.h"
#include "host/stop_signals.h"
#include "start/frame_dumps.h"
#include "start/platform.h"

namespace vunt::platform {
namespace {

std::unique_ptr<FrameDumps> g_dumps;

}  // namespace

void HostInstalled(pc::Host& installed) {
  // What the program prints shows as the PC showed it: code page 437 in the
  // terminal's characters, and on the window's text screen when text mode is there.
  host::StartStdoutRelay(
      {.terminalCharset = isatty(STDOUT_FILENO) == 1, .forTextScreen = installed.ShowsTextInWindow()});
}

void Started(const char* /*programName*/) {
  host::CatchStopSignals();
  g_dumps = std::make_unique<FrameDumps>();
}

void FrameEnded(uint32_t frame, const char* programName) {
  if (g_dumps) g_dumps->Frame(frame, programName);
}

void Finishing() { host::FinishStdoutRelay(); }

}  // namespace vunt::platform
