// The window's event handling per frame, on the main thread's CPU time: the SDL
// host's Pump and a 1 ms WaitUntil with nothing happening (the steady state of a
// running program), beside SDL's own pump and timed wait doing the same job on the
// same window, and a bare sleep as the floor. Needs an X display: run under
// xvfb-run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/sdl/sdl_host.h"
#include "host/view/view_settings.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/interrupts.h"
#include "pc/machine.h"

namespace {

constexpr pc::Nanoseconds kWait = 1'000'000;

// The real SDL host with its window in the 640x480 graphics mode.
struct Window {
  host::SdlHost sdl{{.presentPath = host::PresentPath::kSurface}};
  bool ok = false;

  Window() {
    setenv("PIM_TEXT", "window", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::CurrentViewSettings().Load("", "bench");
    pc::ResetMachine({});
    std::string error;
    if (!sdl.Start(&error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return;
    }
    pc::InstallHost(&sdl);
    pc::Registers mode;
    mode.ax = 0x4F02;
    mode.bx = 0x0101;
    pc::Interrupt(0x10, mode);
    for (int i = 0; i < 20; ++i) {  // mapped, drawn, its first events taken
      sdl.Pump();
      sdl.Present();
      sdl.WaitUntil(pc::Now() + 10'000'000);
    }
    ok = true;
  }
  ~Window() { pc::InstallHost(nullptr); }
};

Window& TheWindow() {
  static Window window;
  return window;
}

void BM_HostPumpAndWait(benchmark::State& state) {
  Window& w = TheWindow();
  if (!w.ok) return state.SkipWithError("no window (run under xvfb-run)");
  for (auto _ : state) {
    w.sdl.Pump();
    w.sdl.WaitUntil(pc::Now() + kWait);
  }
}
BENCHMARK(BM_HostPumpAndWait);

// What the host did before it waited on the connection itself.
void BM_SdlPumpAndWait(benchmark::State& state) {
  Window& w = TheWindow();
  if (!w.ok) return state.SkipWithError("no window (run under xvfb-run)");
  SDL_Event event;
  for (auto _ : state) {
    while (SDL_PollEvent(&event)) benchmark::DoNotOptimize(event);
    SDL_WaitEventTimeout(nullptr, static_cast<int>(kWait / 1'000'000));
  }
}
BENCHMARK(BM_SdlPumpAndWait);

// The floor: the same sleep with no display to look at.
void BM_SleepOnly(benchmark::State& state) {
  for (auto _ : state) std::this_thread::sleep_for(std::chrono::nanoseconds(kWait));
}
BENCHMARK(BM_SleepOnly);

}  // namespace

BENCHMARK_MAIN();
