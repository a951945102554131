#include "app/start.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

#include "host/host_select.h"
#ifdef __EMSCRIPTEN__
#include "app/web_page.h"
#else
#include "app/frame_dumps.h"
#include "host/console_relay.h"
#include "host/stop_signals.h"
#endif
#include "input/keyboard.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/timer.h"
#include "tick/frame_tick.h"

namespace vunt {
namespace {

std::string g_name;  // empty until Start
std::unique_ptr<pc::Host> g_host;
pc::TimerId g_frameTimer = 0;
uint32_t g_frame = 0;
#ifndef __EMSCRIPTEN__
std::unique_ptr<app::FrameDumps> g_dumps;
#endif

// Linked in only by programs that call Start: from then on a use of the machine
// before the start is a mistake in the program, and a silent power-on without a host
// would only show an empty screen.
void UsedBeforeStart(const char* use) {
  if (!g_name.empty()) return;
  std::fprintf(stderr, "vunt: %s was used before vunt::Start(); call vunt::Start first in main\n", use);
  std::fflush(stderr);
  std::_Exit(kExitUsedBeforeStart);  // no exit handlers: nothing was started
}

const bool g_checkInstalled = [] {
  pc::SetPowerOnCheck(UsedBeforeStart);
  return true;
}();

void Shutdown() {
  if (g_frameTimer) pc::StopTimer(g_frameTimer);
  g_frameTimer = 0;
  // A program may end in graphics mode: the window goes with the host all the same.
  if (g_host) g_host->Finish();
#ifndef __EMSCRIPTEN__
  host::FinishStdoutRelay();
#endif
  pc::InstallHost(nullptr);
  g_host.reset();
}

}  // namespace

void Start(const char* programName, const StartOptions& options) {
  const std::string name = programName && *programName ? programName : "vunt";
  if (!g_name.empty()) {
    std::fprintf(stderr, "%s: vunt::Start called a second time (first by \"%s\"); ignored\n", name.c_str(),
                 g_name.c_str());
    return;
  }
  g_name = name;
  std::string error;
  g_host = host::CreateHost(&error);
  if (!g_host) {
    std::fprintf(stderr, "%s: %s\n", g_name.c_str(), error.c_str());
    std::exit(kExitNoHost);
  }
  pc::InstallHost(g_host.get());
  // What the program prints shows as the PC showed it: code page 437 in the
  // terminal's characters, and on the window's text screen when text mode is there.
#ifndef __EMSCRIPTEN__
  host::StartStdoutRelay(
      {.terminalCharset = isatty(STDOUT_FILENO) == 1, .forTextScreen = g_host->ShowsTextInWindow()});
#endif
  // Powered on before the exit handler is registered, so that the machine's state
  // is made before it and therefore still there when the handler runs.
  pc::EnsurePoweredOn("vunt::Start");
  std::atexit(Shutdown);
#ifdef __EMSCRIPTEN__
  app::PrepareWebFiles(g_name.c_str());  // a page has no files and gets no signals
#else
  host::CatchStopSignals();
  g_dumps = std::make_unique<app::FrameDumps>();
  if (!g_dumps->Error().empty()) {
    std::fprintf(stderr, "%s: %s\n", g_name.c_str(), g_dumps->Error().c_str());
    std::exit(kExitNoHost);  // set up otherwise than asked, the run would be of no use
  }
#endif
  if (options.frameRate > 0) g_frameTimer = pc::StartTimer(options.frameRate, FrameTickCallback);
}

bool Started() { return !g_name.empty(); }

bool NextFrame() {
  ++g_frame;
#ifndef __EMSCRIPTEN__
  if (g_dumps) g_dumps->Frame(g_frame, g_name.c_str());
#endif
  if (g_frameTimer) WaitForTick();
  return KeyState[1] == 0 && !pc::QuitRequested();
}

uint32_t FrameNumber() { return g_frame; }

int ExitStatus(int code) {
#ifdef __EMSCRIPTEN__
  return code;  // a page has no standard output to fill and gets no signals
#else
  std::cout.flush();
  // A write that failed earlier left the stream's error flag, but not its reason.
  errno = 0;
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  int error = failed ? errno : 0;
  host::FinishStdoutRelay();  // what is relayed has been written (or not) once it returns
  if (!failed) error = host::StdoutRelayError();
  if (failed || error != 0) {
    std::fprintf(stderr, "%s: cannot write to standard output%s%s\n", g_name.c_str(), error ? ": " : "",
                 error ? std::strerror(error) : "");
    if (code == 0) return kExitOutputFailed;
  }
  const int signal = host::StopSignal();
  return code == 0 && signal != 0 ? 128 + signal : code;
#endif
}

}  // namespace vunt
