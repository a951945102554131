// One screen (the intro's picture when PIM_ASSETS names a folder with ZOK.PCX,
// else random colour numbers) to a video frame: the recorder's scaler and colour
// conversion against libswscale doing the same job (palette in, the box of the
// frame out, BT.709 limited range, area filter; point sampling at whole multiples).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/record/frame_scaler.h"
#include "picture/pcx_object.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

// Holds one 640x480 screen: a palette index per pixel, the DAC as 256 RGB triples, and that
// palette packed in 32-bit form for swscale.
struct Screen {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480);
  uint8_t dac[768];
  uint32_t argb[256];  // the palette as swscale takes it
};

// Built once, on the first call, as a function-local static, so every benchmark converts the same
// screen; seed 1 makes the random content repeat from run to run.
const Screen& TheScreen() {
  static Screen s = [] {
    Screen s;
    std::mt19937 random(1);
    // Random pixels and DAC entries both stay below 64, so only indices 0..63 appear unless the
    // picture loads.
    for (uint8_t& p : s.pixels) p = static_cast<uint8_t>(random() % 64);
    for (uint8_t& v : s.dac) v = static_cast<uint8_t>(random() % 64);
    // The random screen stays unless LoadPcx returns 0 and the picture is exactly 640x480.
    if (const char* dir = std::getenv("PIM_ASSETS")) {
      PcxObject picture(640 * 480);
      if (picture.LoadPcx((std::string(dir) + "/ZOK.PCX").c_str()) == 0 && picture.Width == 640 &&
          picture.Height == 480) {
        std::copy(picture.PCXData, picture.PCXData + 640 * 480, s.pixels.begin());
        std::copy(picture.PCXPalette, picture.PCXPalette + 768, s.dac);
      }
    }
    // Each DAC entry is masked to 6 bits, widened by pc::DacLevel8 and packed as 0xFF alpha, then
    // red<<16, green<<8 and blue.
    for (int i = 0; i < 256; ++i)
      s.argb[i] = 0xFF000000u | uint32_t(pc::DacLevel8(s.dac[i * 3] & 0x3F)) << 16 |
                  uint32_t(pc::DacLevel8(s.dac[i * 3 + 1] & 0x3F)) << 8 |
                  pc::DacLevel8(s.dac[i * 3 + 2] & 0x3F);
    return s;
  }();
  return s;
}

// Holds YUV 4:2:0 planes with chroma halved both ways; at 1920x1080 that is 2073600 luma bytes and
// 960*540 = 518400 bytes per chroma plane.
struct Frame {
  int width, height;
  std::vector<uint8_t> y, u, v;
  Frame(int w, int h) : width(w), height(h), y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size()) {}
  uint8_t* planes[3];
  int strides[3];
  // Must run after construction and before planes or strides are read, since neither is set until
  // then.
  void Point() {
    planes[0] = y.data(), planes[1] = u.data(), planes[2] = v.data();
    strides[0] = width, strides[1] = strides[2] = width / 2;
  }
};

void Ours(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const Screen& s = TheScreen();
  record::FrameScaler scaler(640, 480, w, h);
  Frame f(w, h);
  f.Point();
  for (auto _ : state) {
    scaler.ToYuv420(s.pixels.data(), s.dac, record::YuvCoding{}, f.planes, f.strides);
    benchmark::DoNotOptimize(f.y.data());
  }
}

void Swscale(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const Screen& s = TheScreen();
  // This scaler only supplies geometry, so swscale fills the same box and uses point sampling
  // exactly when Exact() holds.
  record::FrameScaler geometry(640, 480, w, h);
  const record::Box& box = geometry.PictureBox();
  const int flags = geometry.Exact() ? SWS_POINT : SWS_AREA;
  // The destination size is the box, not the frame; the offsets in into place it inside the frame.
  SwsContext* sws = sws_getContext(640, 480, AV_PIX_FMT_PAL8, box.width, box.height, AV_PIX_FMT_YUV420P,
                                   flags | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  // Full-range source (1) into limited-range output (0), with brightness 0 and contrast and
  // saturation 1<<16, which is 1.0 in 16.16 fixed point.
  sws_setColorspaceDetails(sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  Frame f(w, h);
  f.Point();
  // Chroma offsets halve both box.x and box.y; for example, a box starting at x=240 starts its
  // chroma at column 120.
  uint8_t* into[3] = {f.y.data() + size_t(box.y) * w + box.x,
                      f.u.data() + size_t(box.y / 2) * (w / 2) + box.x / 2,
                      f.v.data() + size_t(box.y / 2) * (w / 2) + box.x / 2};
  // PAL8 input takes the palette as a second plane of 256 32-bit entries, which is why its stride
  // is 0.
  const uint8_t* from[2] = {s.pixels.data(), reinterpret_cast<const uint8_t*>(s.argb)};
  const int fromStrides[2] = {640, 0};
  for (auto _ : state) {
    // The bars as ours draws them, then the box.
    std::fill(f.y.begin(), f.y.end(), 16);
    std::fill(f.u.begin(), f.u.end(), 128);
    std::fill(f.v.begin(), f.v.end(), 128);
    sws_scale(sws, from, fromStrides, 0, 480, into, f.strides);
    benchmark::DoNotOptimize(f.y.data());
  }
  sws_freeContext(sws);
}

// The lossless path has no scaling: 640x480 in, 4 bytes per pixel out at a 640*4 row stride.
void OursLossless(benchmark::State& state) {
  const Screen& s = TheScreen();
  record::FrameScaler scaler(640, 480, 640, 480);
  std::vector<uint8_t> out(640 * 480 * 4);
  for (auto _ : state) {
    scaler.ToBgr0(s.pixels.data(), s.dac, out.data(), 640 * 4);
    benchmark::DoNotOptimize(out.data());
  }
}

void SwscaleLossless(benchmark::State& state) {
  const Screen& s = TheScreen();
  SwsContext* sws = sws_getContext(640, 480, AV_PIX_FMT_PAL8, 640, 480, AV_PIX_FMT_BGR0, SWS_POINT, nullptr,
                                   nullptr, nullptr);
  std::vector<uint8_t> out(640 * 480 * 4);
  uint8_t* into[1] = {out.data()};
  const int strides[1] = {640 * 4};
  const uint8_t* from[2] = {s.pixels.data(), reinterpret_cast<const uint8_t*>(s.argb)};
  const int fromStrides[2] = {640, 0};
  for (auto _ : state) {
    sws_scale(sws, from, fromStrides, 0, 480, into, strides);
    benchmark::DoNotOptimize(out.data());
  }
  sws_freeContext(sws);
}

}  // namespace

// Each benchmark runs at three output sizes, passed as range(0) for width and range(1) for height.
BENCHMARK(Ours)->Args({1920, 1080})->Args({1280, 960})->Args({2560, 1440})->Unit(benchmark::kMillisecond);
BENCHMARK(Swscale)->Args({1920, 1080})->Args({1280, 960})->Args({2560, 1440})->Unit(benchmark::kMillisecond);
BENCHMARK(OursLossless)->Unit(benchmark::kMillisecond);
BENCHMARK(SwscaleLossless)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
