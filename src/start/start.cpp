#include "start/start.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/choice/host_choice.h"
#include "host/view/view_settings.h"
#include "host/watch/volume.h"
#include "host/watch/watch_keys.h"
#include "input/keyboard.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/timer.h"
#include "start/frame_timer.h"
#include "start/platform.h"
#include "tick/frame_tick.h"

namespace vunt {
namespace {

std::string g_name;  // empty until Start
std::unique_ptr<pc::Host> g_host;
pc::TimerId g_frameTimer = 0;
uint32_t g_frameRate = 0;
uint32_t g_frame = 0;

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

void RestartFrameTimer() {
  if (!g_frameTimer) return;
  pc::StopTimer(g_frameTimer);
  g_frameTimer = pc::StartTimer(g_frameRate, FrameTickCallback);
}

void Shutdown() {
  if (g_frameTimer) pc::StopTimer(g_frameTimer);
  g_frameTimer = 0;
  // A program may end in graphics mode: the window goes with the host all the same.
  if (g_host) g_host->Finish();
  // The level the watcher chose is kept for the next run with the other choices.
  host::CurrentViewSettings().SetVolume(host::watch::Volume());
  host::CurrentViewSettings().SetMuted(host::watch::Muted());
  host::CurrentViewSettings().Save();
  platform::Finishing();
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
  // The watcher's choices for this program, before the host opens its window.
  host::CurrentViewSettings().Load(host::ViewSettingsPath(g_name), g_name);
  host::watch::SetVolume(host::CurrentViewSettings().Get().volume);
  host::watch::SetMuted(host::CurrentViewSettings().Get().muted);
  std::string error;
  g_host = host::CreateHost(&error);
  if (!g_host) {
    std::fprintf(stderr, "%s: %s\n", g_name.c_str(), error.c_str());
    std::exit(kExitNoHost);
  }
  g_host->SetTitle(options.title && *options.title ? options.title : g_name);
  pc::InstallHost(g_host.get());
  host::watch::SetProgramKeys(options.programKeys);
  platform::HostInstalled(*g_host);
  // Powered on before the exit handler is registered, so that the machine's state
  // is made before it and therefore still there when the handler runs.
  pc::EnsurePoweredOn("vunt::Start");
  std::atexit(Shutdown);
  platform::Started(g_name.c_str());
  g_frameRate = options.frameRateMillihertz;
  if (g_frameRate > 0) g_frameTimer = pc::StartTimer(g_frameRate, FrameTickCallback);
  SetFrameTimerControl({.restart = RestartFrameTimer,
                        .frame = [] { return g_frame; },
                        .setFrame = [](uint32_t frame) { g_frame = frame; }});
}

bool Started() { return !g_name.empty(); }

bool NextFrame() {
  ++g_frame;
  if (!pc::FastRunning()) platform::FrameEnded(g_frame, g_name.c_str());  // a seek's re-run shows nothing
  if (g_frameTimer) WaitForTick();
  return KeyState[1] == 0 && !pc::QuitRequested();
}

uint32_t FrameNumber() { return g_frame; }

int ExitStatus(int code) { return platform::ExitStatus(code, g_name.c_str()); }

}  // namespace vunt
