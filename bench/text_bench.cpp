// Text mode drawn for the window, per present, beside the graphics mode's
// per-present conversion (640x480 through the colour table):
//  - TextFullRedraw: all 2000 cells change (a new screen of the set-up dialogue);
//  - TextOneCell: one cell changes (a typed digit, the bar moving by one entry is
//    two rows); only its 9x16 pixels are drawn;
//  - TextNothingChanged: the per-present check when nothing changed (most presents);
//  - TextBlinkPhase: the cursor's phase flips (its cell alone).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/draw/frame_convert.h"
#include "host/draw/text_glyphs.h"
#include "host/draw/text_renderer.h"
#include "host/sdl/sdl_host.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

struct Text {
  host::TextGlyphs glyphs;
  pc::TextScreen screen;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(720 * 400);
  bool ok = false;
  Text() {
    std::string error;
    ok = host::LoadTextGlyphs(&glyphs, &error);
    for (int r = 0; r < pc::kTextRows; ++r)
      for (int c = 0; c < pc::kTextColumns; ++c)
        screen.cells[r][c] = static_cast<uint16_t>(0x1F00 | ((r * 80 + c) & 0xFF));
    screen.cursorVisible = true;
  }
};

void BM_TextFullRedraw(benchmark::State& state) {
  Text t;
  if (!t.ok) return state.SkipWithError("no text font");
  host::TextRenderer renderer(t.glyphs);
  for (auto _ : state) {
    renderer.Invalidate();
    benchmark::DoNotOptimize(renderer.Draw(t.screen, true, true, t.pixels.data(), 720));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextFullRedraw);

void BM_TextOneCell(benchmark::State& state) {
  Text t;
  if (!t.ok) return state.SkipWithError("no text font");
  host::TextRenderer renderer(t.glyphs);
  renderer.Draw(t.screen, true, true, t.pixels.data(), 720);
  uint16_t n = 0;
  for (auto _ : state) {
    t.screen.cells[12][40] = static_cast<uint16_t>(0x1F30 + (++n & 7));
    const host::DirtyRect r = renderer.Draw(t.screen, true, true, t.pixels.data(), 720);
    if (r.w != 9 || r.h != 16) return state.SkipWithError("more than one cell drawn");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextOneCell);

void BM_TextNothingChanged(benchmark::State& state) {
  Text t;
  if (!t.ok) return state.SkipWithError("no text font");
  host::TextRenderer renderer(t.glyphs);
  renderer.Draw(t.screen, true, true, t.pixels.data(), 720);
  for (auto _ : state) {
    if (!renderer.Draw(t.screen, true, true, t.pixels.data(), 720).Empty())
      return state.SkipWithError("drew an unchanged screen");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextNothingChanged);

void BM_TextBlinkPhase(benchmark::State& state) {
  Text t;
  if (!t.ok) return state.SkipWithError("no text font");
  host::TextRenderer renderer(t.glyphs);
  bool on = true;
  renderer.Draw(t.screen, true, on, t.pixels.data(), 720);
  for (auto _ : state) {
    on = !on;
    benchmark::DoNotOptimize(renderer.Draw(t.screen, true, on, t.pixels.data(), 720));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TextBlinkPhase);

// The graphics mode's per-present work, for comparison.
void BM_GraphicsConvertFrame(benchmark::State& state) {
  pc::ResetMachine();
  std::vector<uint32_t> argb(640 * 480);
  for (auto _ : state) {
    host::ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), argb.data(), 640);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GraphicsConvertFrame);

}  // namespace
BENCHMARK_MAIN();
