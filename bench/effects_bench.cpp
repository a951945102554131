// The effects library against its peers, side by side in one run:
//  - AffineMapArea against pixman's nearest-neighbour, repeating affine transform of
//    the same 256 x 256 texture (a8 images: one byte per pixel, like ours; the
//    frames are checked to be identical) and against a plain per-pixel 16.16 loop,
//    filling 320 x 200 and 640 x 480;
//  - AddLine320 against a plain per-pixel line loop;
//  - BlendScreen320 against a plain per-pixel blend loop.
// Times are per frame (one whole area, one set of lines, one whole blend).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/compositing.h"
#include "effects/lines.h"
#include "effects/texture_mapper.h"

namespace {

std::vector<uint8_t> Noise(uint32_t seed, size_t size) {
  std::vector<uint8_t> out(size);
  uint32_t s = seed;
  for (auto& b : out) {
    s = s * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(s >> 24);
  }
  return out;
}

// A rotated and zoomed view: about 30 degrees, 1.3 texels per pixel, as a
// rotozoomer frame would use.
struct View {
  int32_t uStart = 0x00345678, vStart = 0x00ABCDEF;
  int32_t du = static_cast<int32_t>(std::lround(65536 * 1.3 * std::cos(0.52)));
  int32_t dv = static_cast<int32_t>(std::lround(65536 * 1.3 * std::sin(0.52)));
  int32_t eu = -dv, ev = du;
};

const std::vector<uint8_t>& Texture() {
  static const std::vector<uint8_t> texture = Noise(1, 65536);
  return texture;
}

void BM_AffineMapArea(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int order = static_cast<int>(state.range(2));
  std::vector<uint8_t> screen(static_cast<size_t>(width) * height);
  const View v;
  for (auto _ : state) {
    AffineMapArea(screen.data(), Texture().data(), v.uStart, v.vStart, v.du, v.dv, v.eu, v.ev, width / 8,
                  height / 8, width, kCombineReplace, order);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_AffineMapAreaAdd(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::vector<uint8_t> screen(static_cast<size_t>(width) * height);
  const View v;
  for (auto _ : state) {
    AffineMapArea(screen.data(), Texture().data(), v.uStart, v.vStart, v.du, v.dv, v.eu, v.ev, width / 8,
                  height / 8, width, kCombineAdd, 0);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

// The same mapping written the plain way: one pixel at a time, row by row.
void PlainAffineMap(uint8_t* destination, const uint8_t* texture, const View& v, int width, int height,
                    int pitch) {
  auto u0 = static_cast<uint32_t>(v.uStart);
  auto v0 = static_cast<uint32_t>(v.vStart);
  for (int y = 0; y < height; ++y) {
    uint32_t u = u0, w = v0;
    for (int x = 0; x < width; ++x) {
      destination[y * pitch + x] = texture[((w >> 16) & 0xFF) * 256 + ((u >> 16) & 0xFF)];
      u += static_cast<uint32_t>(v.du);
      w += static_cast<uint32_t>(v.dv);
    }
    u0 += static_cast<uint32_t>(v.eu);
    v0 += static_cast<uint32_t>(v.ev);
  }
}

void BM_PlainAffineLoop(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::vector<uint8_t> screen(static_cast<size_t>(width) * height);
  const View v;
  for (auto _ : state) {
    PlainAffineMap(screen.data(), Texture().data(), v, width, height, width);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

// pixman: a8 source (the texture) with a 16.16 affine transform taking destination
// pixels to texture coordinates, nearest filter, normal (tiling) repeat; SRC onto
// an a8 destination.
void BM_PixmanAffine(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  std::vector<uint8_t> texture = Texture();
  std::vector<uint8_t> screen(static_cast<size_t>(width) * height);
  pixman_image_t* source =
      pixman_image_create_bits(PIXMAN_a8, 256, 256, reinterpret_cast<uint32_t*>(texture.data()), 256);
  pixman_image_t* target =
      pixman_image_create_bits(PIXMAN_a8, width, height, reinterpret_cast<uint32_t*>(screen.data()), width);
  const View v;
  // pixman samples at pixel centres (x + 0.5, y + 0.5) and takes the texel below
  // the point less one 65536th; moving the origin back by half a step each way
  // (and on by that 65536th) makes it pick exactly our texels.
  pixman_transform_t transform;
  pixman_transform_init_identity(&transform);
  transform.matrix[0][0] = v.du;
  transform.matrix[0][1] = v.eu;
  transform.matrix[0][2] = v.uStart - (v.du + v.eu) / 2 + 1;
  transform.matrix[1][0] = v.dv;
  transform.matrix[1][1] = v.ev;
  transform.matrix[1][2] = v.vStart - (v.dv + v.ev) / 2 + 1;
  pixman_image_set_transform(source, &transform);
  pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_set_repeat(source, PIXMAN_REPEAT_NORMAL);

  // Same work, same frame: check that both fill the area identically.
  std::vector<uint8_t> ours(screen.size());
  AffineMapArea(ours.data(), texture.data(), v.uStart, v.vStart, v.du, v.dv, v.eu, v.ev, width / 8,
                height / 8, width, kCombineReplace, 0);
  pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, width, height);
  if (screen != ours) state.SkipWithError("pixman's frame differs from AffineMapArea's");

  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, width, height);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  pixman_image_unref(source);
  pixman_image_unref(target);
  state.SetItemsProcessed(state.iterations() * width * height);
}

// 500 lines of every direction and length, some leaving the screen.
struct Line {
  int x1, y1, x2, y2;
};
const std::vector<Line>& Lines() {
  static const std::vector<Line> lines = [] {
    std::vector<Line> out;
    const auto n = Noise(2, 2000);
    for (size_t i = 0; i < n.size(); i += 4) {
      out.push_back({n[i] * 340 / 255 - 10, n[i + 1] * 220 / 255 - 10, n[i + 2] * 340 / 255 - 10,
                     n[i + 3] * 220 / 255 - 10});
    }
    return out;
  }();
  return lines;
}

void BM_AddLine320(benchmark::State& state) {
  std::vector<uint8_t> screen(64000);
  for (auto _ : state) {
    for (const Line& l : Lines()) AddLine320(l.x1, l.y1, l.x2, l.y2, 3, screen.data());
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
}

// A line the plain way: each pixel's position computed on its own from the step
// number (the minor axis moves on as soon as it is any way past the pixel, the
// rounding AddLine320's error term makes) and bounds-tested. It draws the same
// pixels, which BM_PlainLineLoop checks before it times anything.
void PlainAddLine(int x1, int y1, int x2, int y2, int increment, uint8_t* buffer) {
  const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  auto along = [steps](int from, int to, int i) {
    const int d = std::abs(to - from), sign = to < from ? -1 : 1;
    return steps == 0 ? from : from + sign * ((i * d + steps - 1) / steps);
  };
  for (int i = 0; i <= steps; ++i) {
    const int x = along(x1, x2, i);
    const int y = along(y1, y2, i);
    const int offset = y * 320 + x;
    if (offset < 0 || offset >= 64000) continue;
    const int sum = buffer[offset] + (increment & 0xFF);
    buffer[offset] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
  }
}

void BM_PlainLineLoop(benchmark::State& state) {
  std::vector<uint8_t> screen(64000), ours(64000);
  for (const Line& l : Lines()) {
    PlainAddLine(l.x1, l.y1, l.x2, l.y2, 3, screen.data());
    AddLine320(l.x1, l.y1, l.x2, l.y2, 3, ours.data());
  }
  if (screen != ours) {
    state.SkipWithError("the plain loop draws other pixels than AddLine320");
    return;
  }
  for (auto _ : state) {
    for (const Line& l : Lines()) PlainAddLine(l.x1, l.y1, l.x2, l.y2, 3, screen.data());
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
}

struct BlendBuffers {
  std::vector<uint8_t> weights = Noise(3, 64000), image = Noise(4, 64000), background = Noise(5, 64000),
                       destination = Noise(6, 64000);
  BlendBuffers() {
    for (size_t i = 0; i < weights.size(); i += 5) weights[i] = 0;
  }
};

void BM_BlendScreen320(benchmark::State& state) {
  BlendBuffers b;
  const bool inPlace = state.range(0) != 0;
  uint8_t* destination = inPlace ? b.background.data() : b.destination.data();
  for (auto _ : state) {
    BlendScreen320(b.weights.data(), b.image.data(), b.background.data(), destination, 0, 0);
    benchmark::DoNotOptimize(destination);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 64000);
}

void PlainBlend(const uint8_t* weights, const uint8_t* image, const uint8_t* background,
                uint8_t* destination) {
  for (int r = 0; r < 200; ++r) {
    for (int j = 0; j < 320; ++j) {
      const unsigned w = weights[r * 320 + j];
      if (w != 0) {
        destination[r * 320 + j] =
            static_cast<uint8_t>((w * image[r * 320 + j] + (256 - w) * background[r * 320 + j]) >> 8);
      }
    }
  }
}

void BM_PlainBlendLoop(benchmark::State& state) {
  BlendBuffers b;
  const bool inPlace = state.range(0) != 0;
  uint8_t* destination = inPlace ? b.background.data() : b.destination.data();
  for (auto _ : state) {
    PlainBlend(b.weights.data(), b.image.data(), b.background.data(), destination);
    benchmark::DoNotOptimize(destination);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 64000);
}

}  // namespace

// range: width, height, order (0 tiles, 1 columns)
BENCHMARK(BM_AffineMapArea)
    ->Args({320, 200, 0})
    ->Args({320, 200, 1})
    ->Args({640, 480, 0})
    ->Args({640, 480, 1});
BENCHMARK(BM_AffineMapAreaAdd)->Args({320, 200})->Args({640, 480});
BENCHMARK(BM_PixmanAffine)->Args({320, 200})->Args({640, 480});
BENCHMARK(BM_PlainAffineLoop)->Args({320, 200})->Args({640, 480});
BENCHMARK(BM_AddLine320);
BENCHMARK(BM_PlainLineLoop);
// range: 0 separate destination, 1 destination is the background
BENCHMARK(BM_BlendScreen320)->Arg(0)->Arg(1);
BENCHMARK(BM_PlainBlendLoop)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
