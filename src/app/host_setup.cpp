#include "app/host_setup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/host_select.h"
#include "pc/host.h"

namespace app {
namespace {

std::unique_ptr<pc::Host> g_host;

void StopHost() {
  pc::InstallHost(nullptr);
  g_host.reset();
}

// The first Ctrl+C asks the program to stop the way Esc does; a second one while
// it is still going ends it at once (the terminal is restored by its own handler).
void OnSignal(int signal) {
  if (pc::QuitRequested()) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  pc::RequestQuit();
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
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
}

}  // namespace app
