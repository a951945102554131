// The cost of one frame of each gallery effect and of the intro's heaviest frame (a
// glitch frame: timeline, streaks and palette darkening, present), built natively
// and for the browser from the same source; bench/web_frame_cost.py runs both and
// prints the ratio.
//
// Wall time (the page has no per-thread CPU clock): each figure is the fastest of
// several batches, which keeps other processes' share of the machine out of it.
// Output, one line each: "effect <label> <microseconds per frame>", "intro glitch
// <microseconds per frame>", then "done".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../glitch_phase.h"
#include "app/gallery/scenes.h"
#include "assets/formats/pcx.h"
#include "assets/picture.h"
#include "intro/globals.h"
#include "intro/timeline.h"
#include "memory/mem_object.h"
#include "music/music.h"
#include "palette/palette_object.h"
#include "pc/machine.h"
#include "video/vesa_display.h"

namespace {

constexpr int kBatches = 7;
// A batch lasts at least this long: the page's clock is coarse (browsers round
// performance.now() to 0.1 ms or so), and a cheap effect needs many frames.
constexpr double kBatchUs = 30'000;

double NowUs() {
  using namespace std::chrono;
  return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

// The fastest batch's mean per frame; `frame` runs one frame, `between` (untimed)
// runs before each batch.
template <typename Frame, typename Between>
double FastestBatch(Frame frame, Between between) {
  double best = 1e300;
  for (int b = 0; b < kBatches; ++b) {
    between();
    const double start = NowUs();
    double now = start;
    int frames = 0;
    while (frames < 5 || now - start < kBatchUs) {
      frame();
      ++frames;
      now = NowUs();
    }
    best = std::min(best, (now - start) / frames);
  }
  return best;
}

void Gallery() {
  PaletteObject palette;
  MemObject view(gallery::kViewWidth * 480);
  std::vector<std::unique_ptr<gallery::Scene>> scenes = gallery::MakeScenes(palette);
  for (auto& scene : scenes) {
    scene->Enter(view.MEMData);
    for (int i = 0; i < 10; ++i) scene->Frame(view.MEMData);  // warm: tables, caches
    const double us = FastestBatch([&] { scene->Frame(view.MEMData); }, [] {});
    std::printf("effect %s %.1f\n", scene->Label(), us);
    std::fflush(stdout);
  }
}

// The intro in its glitch phase, as its driver prepares it, with the generated
// picture (the one the page makes).
void IntroGlitch() {
  const assets::Picture painted = assets::PaintPicture();
  std::istringstream pcx(
      [&] {
        const std::vector<uint8_t> bytes =
            formats::WritePcx(assets::kPictureWidth, assets::kPictureHeight, painted.pixels, painted.palette);
        return std::string(bytes.begin(), bytes.end());
      }(),
      std::ios::binary);
  if (Picture->LoadPcx(pcx) != 0) {
    std::printf("intro glitch: the generated picture does not load\n");
    return;
  }
  EnterGlitchPhase();
  // The darkening starts again from the picture's colours before each batch, as
  // each glitch phase does.
  const double us = FastestBatch(
      [] {
        TimelineStep();
        GlitchStep();
        PresentBackBuffer(BackBuffer);
      },
      [] { ScreenPalette->RgbToHsvAll(); });
  if (!GlitchOn)
    std::printf("intro glitch: the frame never reached the glitch phase\n");
  else
    std::printf("intro glitch %.1f\n", us);
}

}  // namespace

int main() {
  pc::ResetMachine();
  Gallery();
  pc::ResetMachine();
  IntroGlitch();
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}
