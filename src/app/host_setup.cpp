#include "app/host_setup.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "host/console_relay.h"
#include "host/host_select.h"
#include "host/stop_signals.h"
#include "pc/host.h"

namespace app {
namespace {

std::unique_ptr<pc::Host> g_host;

void StopHost() {
  if (g_host) g_host->Finish();
  host::FinishStdoutRelay();
  pc::InstallHost(nullptr);
  g_host.reset();
}

}  // namespace

void StartHost(const char* programName) {
  std::string error;
  g_host = host::CreateHost(&error);
  if (!g_host) {
    std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
    std::exit(3);
  }
  pc::InstallHost(g_host.get());
  // What the program prints shows as the PC showed it: code page 437 in the
  // terminal's characters, and on the window's text screen when text mode is there.
  host::StartStdoutRelay({.terminalCharset = isatty(STDOUT_FILENO) == 1,
                          .forTextScreen = g_host->ShowsTextInWindow()});
  std::atexit(StopHost);
  host::CatchStopSignals();
}

}  // namespace app
