// The window's scaling on the CPU (the surface path and the CRT look) per 640x480
// frame, at 1080p and 4K, beside the path it replaces (SDL_BlitScaled of the frame
// into the largest 4:3 box, nearest-neighbour):
//  - Scale/<mode>/<height>: ScalePixels into the whole window, borders included;
//  - SharpPlain/<height>: the same as Scale/sharp through the plain area filter
//    (the one the fast path is checked against, and the window used before);
//  - SdlBlitScaled/<height>: the former surface path's scaling;
//  - Crt/<height>: the CRT look alone over the whole-factor picture (2x at 1080p,
//    4x at 4K), the budget being 1 ms at 1080p.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/view/area_scale.h"
#include "host/view/crt_look.h"
#include "host/view/scale_modes.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

std::vector<uint32_t> Frame() {
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  uint32_t s = 7;
  for (uint32_t& p : pixels) {
    s = s * 1664525u + 1013904223u;
    p = 0xFF000000u | (s >> 8);
  }
  return pixels;
}

int WidthFor(int height) { return height == 1080 ? 1920 : 3840; }

void Scale(benchmark::State& state, scale::ScaleMode mode) {
  const int height = static_cast<int>(state.range(0)), width = WidthFor(height);
  const auto frame = Frame();
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  const scale::Source source{kWidth, kHeight, 4, 3};
  for (auto _ : state) {
    scale::ScalePixels(mode, source, frame.data(), kWidth, out.data(), width, height, width);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK_CAPTURE(Scale, sharp, scale::ScaleMode::kSharp)
    ->Arg(1080)
    ->Arg(2160)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, whole, scale::ScaleMode::kWhole)
    ->Arg(1080)
    ->Arg(2160)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, fill, scale::ScaleMode::kFill)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, stretch, scale::ScaleMode::kStretch)
    ->Arg(1080)
    ->Arg(2160)
    ->Unit(benchmark::kMillisecond);

void SharpPlain(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0)), width = WidthFor(height);
  const auto frame = Frame();
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  const scale::Source source{kWidth, kHeight, 4, 3};
  const scale::Rect box = scale::PlacePicture(scale::ScaleMode::kSharp, source, width, height);
  for (auto _ : state) {
    for (int y = 0; y < height; ++y) {  // the borders, as ScalePixels fills them
      uint32_t* row = out.data() + static_cast<size_t>(y) * width;
      std::fill(row, row + box.x, 0xFF000000u);
      std::fill(row + box.x + box.width, row + width, 0xFF000000u);
    }
    scale::AreaScalePlain(source, frame.data(), kWidth,
                          out.data() + box.x + static_cast<size_t>(box.y) * width, width, box);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(SharpPlain)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

void SdlBlitScaled(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0)), width = WidthFor(height);
  auto frame = Frame();
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), kWidth, kHeight, 32, kWidth * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  const int boxWidth = height * 4 / 3;
  for (auto _ : state) {
    SDL_FillRect(window, nullptr, 0xFF000000u);
    SDL_Rect target{(width - boxWidth) / 2, 0, boxWidth, height};
    SDL_BlitScaled(source, nullptr, window, &target);
    benchmark::DoNotOptimize(window->pixels);
  }
  SDL_FreeSurface(window);
  SDL_FreeSurface(source);
}
BENCHMARK(SdlBlitScaled)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

void Crt(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0)), width = WidthFor(height);
  const int factor = std::min(width / kWidth, height / kHeight);
  const int w = kWidth * factor, h = kHeight * factor;
  std::vector<uint32_t> out(static_cast<size_t>(width) * height, 0xFF808080u);
  for (auto _ : state) {
    scale::ApplyCrtLook(out.data(), w, h, width, factor);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(Crt)->Arg(1080)->Arg(2160)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
