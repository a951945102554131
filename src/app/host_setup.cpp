#include "app/host_setup.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/host_select.h"
#include "host/stop_signals.h"
#include "pc/host.h"

namespace app {
namespace {

std::unique_ptr<pc::Host> g_host;

void StopHost() {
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
  std::atexit(StopHost);
  host::CatchStopSignals();
}

}  // namespace app
