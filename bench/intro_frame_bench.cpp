// The intro's per-frame cost in a glitch frame (music position 2, row 40, all six
// reveals done): TimelineStep (redraws every reveal), GlitchStep (280 streaks and a
// palette darkening through the colour registers) and PresentBackBuffer (five banks
// into display memory). BM_GlitchFrame times the three together and reports the
// share of each as counters (CPU ns per frame, the same clock as the headline CPU
// column); the per-step benchmarks time each alone. The streaks are timed on the
// path this processor takes (AVX2 when it has it) and on the one-pixel loop.
//
// The picture is ZOK.PCX from the directory named by PIM_ASSETS (default: the
// current directory); without it a pattern with a grey-ramp palette stands in, and
// the benchmark's label says so.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "glitch_phase.h"
#include "intro/globals.h"
#include "intro/streak.h"
#include "intro/timeline.h"
#include "music/music.h"
#include "pc/machine.h"
#include "video/vesa_display.h"

namespace {

std::string g_pictureSource;

void LoadOrMakePicture() {
  const char* dir = std::getenv("PIM_ASSETS");
  std::string path = std::string(dir ? dir : ".") + "/ZOK.PCX";
  if (Picture->LoadPcx(path.c_str()) == 0 && Picture->Width == 640 && Picture->Height == 480) {
    g_pictureSource = path;
    return;
  }
  uint32_t s = 3;
  for (int32_t i = 0; i < kPictureBytes; ++i) {
    s = s * 1664525u + 1013904223u;
    Picture->PCXData[i] = static_cast<uint8_t>(s >> 24);
  }
  for (int i = 0; i < 256; ++i) std::memset(Picture->PCXPalette + i * 3, i >> 2, 3);
  g_pictureSource = "pattern (no " + path + ")";
}

// The state of the intro in the glitch phase, as its driver prepares it.
void SetUpGlitchFrame() {
  pc::ResetMachine();
  LoadOrMakePicture();
  EnterGlitchPhase();
}

// Keeps the darkening where a real glitch phase has it: it starts again from the
// picture's colours after as many frames as the phase lasts (about 32 rows).
constexpr int kGlitchFrames = 200;

void ResetDarkeningEvery(benchmark::State& state, int& frames) {
  if (++frames < kGlitchFrames) return;
  frames = 0;
  state.PauseTiming();
  ScreenPalette->RgbToHsvAll();
  state.ResumeTiming();
}

// This thread's CPU time in nanoseconds: on a busy machine wall time would count
// the time other processes had the core.
int64_t CpuNow() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void BM_GlitchFrame(benchmark::State& state) {
  SetUpGlitchFrame();
  int64_t timeline = 0, glitch = 0, present = 0;
  int frames = 0;
  for (auto _ : state) {
    auto t0 = CpuNow();
    TimelineStep();
    auto t1 = CpuNow();
    GlitchStep();
    auto t2 = CpuNow();
    PresentBackBuffer(BackBuffer);
    auto t3 = CpuNow();
    timeline += t1 - t0;
    glitch += t2 - t1;
    present += t3 - t2;
    benchmark::ClobberMemory();
    ResetDarkeningEvery(state, frames);
  }
  if (!GlitchOn) state.SkipWithError("the frame never reached the glitch phase");
  auto perFrame = [&](int64_t ns) {
    return benchmark::Counter(static_cast<double>(ns) / static_cast<double>(state.iterations()));
  };
  state.counters["timeline_ns"] = perFrame(timeline);
  state.counters["glitch_ns"] = perFrame(glitch);
  state.counters["present_ns"] = perFrame(present);
  state.SetLabel(g_pictureSource);
}
BENCHMARK(BM_GlitchFrame);

void BM_TimelineStep(benchmark::State& state) {
  SetUpGlitchFrame();
  for (auto _ : state) {
    TimelineStep();
    benchmark::ClobberMemory();
  }
  state.SetLabel(g_pictureSource);
}
BENCHMARK(BM_TimelineStep);

void BM_GlitchStep(benchmark::State& state) {
  SetUpGlitchFrame();
  TimelineStep();  // switches the glitch on
  int frames = 0;
  for (auto _ : state) {
    GlitchStep();
    benchmark::ClobberMemory();
    ResetDarkeningEvery(state, frames);
  }
  state.SetLabel(g_pictureSource);
}
BENCHMARK(BM_GlitchStep);

// GlitchStep by each way of drawing streaks this build and processor have (the
// plain BM_GlitchStep takes the fastest).
void BM_GlitchStepByPath(benchmark::State& state) {
  const StreakPath path = static_cast<StreakPath>(state.range(0));
  if (!UseStreakPath(path)) {
    state.SkipWithError("not on this processor");
    return;
  }
  SetUpGlitchFrame();
  TimelineStep();
  int frames = 0;
  for (auto _ : state) {
    GlitchStep();
    benchmark::ClobberMemory();
    ResetDarkeningEvery(state, frames);
  }
  UseStreakPath(FastestStreakPath());
  state.SetLabel(std::string(StreakPathName(path)) + ", " + g_pictureSource);
}
BENCHMARK(BM_GlitchStepByPath)
    ->Arg(int(StreakPath::kOneByOne))
    ->Arg(int(StreakPath::kLanes))
    ->Arg(int(StreakPath::kSse2))
    ->Arg(int(StreakPath::kAvx2));

// The palette half of GlitchStep alone (the rest is the streaks).
void BM_GlitchPaletteOnly(benchmark::State& state) {
  SetUpGlitchFrame();
  int frames = 0;
  for (auto _ : state) {
    ScreenPalette->ShiftVariation(-0.05);
    benchmark::ClobberMemory();
    ResetDarkeningEvery(state, frames);
  }
  state.SetLabel(g_pictureSource);
}
BENCHMARK(BM_GlitchPaletteOnly);

void BM_PresentBackBuffer(benchmark::State& state) {
  SetUpGlitchFrame();
  TimelineStep();
  GlitchStep();
  uint32_t frame = 0;
  for (auto _ : state) {
    // A changed byte per bank, so the window flush writes every bank back.
    for (uint32_t bank = 0; bank < 5; ++bank) BackBuffer->MEMData[bank * 65536 + frame % 4096] ^= 1;
    ++frame;
    PresentBackBuffer(BackBuffer);
    benchmark::ClobberMemory();
  }
  state.SetLabel(g_pictureSource);
}
BENCHMARK(BM_PresentBackBuffer);

}  // namespace

BENCHMARK_MAIN();
