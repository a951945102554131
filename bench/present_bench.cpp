// The present path against its peers, side by side in one run, per 640x480 frame:
//  - OurPresent: PresentBackBuffer (five banks into display memory) and then
//    what the SDL host does on each present: flush the window, read display memory
//    and convert it through the colour table into ARGB pixels (ConvertFrame);
//  - OurPresentChangedRows: the same, converting only the rows that changed since
//    the last present, as the window surface path does while the colours stay
//    (here five 4 KB pieces, about 7 rows each, per frame);
//  - the two halves of it alone (PresentBackBuffer, ConvertFrame), the conversion
//    both on the path chosen at run time (AVX2 when the processor has it) and on
//    the plain scalar loop;
//  - a plain memcpy of the 1,228,800-byte ARGB frame the conversion writes (the
//    floor for producing one frame of output);
//  - SDL's own INDEX8 -> ARGB8888 SDL_BlitSurface with a 256-colour palette.
// The back buffer changes every frame (one byte per bank), as a glitch frame does,
// so the window flush always finds differences to write back.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/draw/frame_convert.h"
#include "host/sdl/sdl_host.h"
#include "memory/mem_object.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "pc/vga.h"
#include "video/vesa_display.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr size_t kFrame = size_t(kWidth) * kHeight;

void FillPattern(uint8_t* pixels) {
  uint32_t s = 7;
  for (size_t i = 0; i < kFrame; ++i) {
    s = s * 1664525u + 1013904223u;
    pixels[i] = static_cast<uint8_t>(s >> 24);
  }
}

// One byte in each bank changes per frame.
void Touch(uint8_t* pixels, uint32_t frame) {
  for (size_t bank = 0; bank < 5; ++bank) pixels[bank * 65536 + (frame % 4096)] ^= 0x55;
}

struct Machine {
  MemObject back{static_cast<uint32_t>(kFrame)};
  std::vector<uint32_t> argb = std::vector<uint32_t>(kFrame);
  Machine() {
    pc::ResetMachine();
    SetVideoMode(0x101);
    FillPattern(back.MEMData);
  }
};

void BM_OurPresent(benchmark::State& state) {
  Machine m;
  uint32_t frame = 0;
  for (auto _ : state) {
    Touch(m.back.MEMData, frame++);
    PresentBackBuffer(&m.back);
    pc::FlushWindow();
    host::ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), m.argb.data(), kWidth);
    benchmark::DoNotOptimize(m.argb.data());
    benchmark::ClobberMemory();
  }
  // The frame really went through: display memory and the pixels hold the buffer.
  if (std::memcmp(pc::DisplayMemory(), m.back.MEMData, kFrame) != 0)
    state.SkipWithError("display memory differs from the back buffer");
  state.SetBytesProcessed(state.iterations() * int64_t(kFrame));
}
BENCHMARK(BM_OurPresent);

void BM_OurPresentChangedRows(benchmark::State& state) {
  Machine m;
  uint32_t frame = 0;
  PresentBackBuffer(&m.back);
  host::ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), m.argb.data(), kWidth);
  uint32_t shown = pc::DisplayMemoryChanges();
  int64_t rows = 0;
  for (auto _ : state) {
    Touch(m.back.MEMData, frame++);
    PresentBackBuffer(&m.back);
    pc::FlushWindow();
    for (const pc::ScreenRows& r : pc::ScreenRowsChangedSince(shown)) {
      host::ConvertRows(pc::DisplayMemory(), pc::ColourTable(), m.argb.data(), kWidth, r);
      rows += r.end - r.first;
    }
    shown = pc::DisplayMemoryChanges();
    benchmark::DoNotOptimize(m.argb.data());
    benchmark::ClobberMemory();
  }
  // The pixels are the whole frame's, as a full conversion gives them.
  std::vector<uint32_t> whole(kFrame);
  host::ConvertFrame(m.back.MEMData, pc::ColourTable(), whole.data(), kWidth);
  if (std::memcmp(whole.data(), m.argb.data(), kFrame * 4) != 0)
    state.SkipWithError("the converted rows differ from a whole conversion");
  state.counters["rows_per_frame"] = benchmark::Counter(double(rows) / double(state.iterations()));
  state.SetBytesProcessed(state.iterations() * int64_t(kFrame));
}
BENCHMARK(BM_OurPresentChangedRows);

void BM_PresentBackBufferOnly(benchmark::State& state) {
  Machine m;
  uint32_t frame = 0;
  for (auto _ : state) {
    Touch(m.back.MEMData, frame++);
    PresentBackBuffer(&m.back);
    pc::FlushWindow();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kFrame));
}
BENCHMARK(BM_PresentBackBufferOnly);

void BM_ConvertFrameOnly(benchmark::State& state) {
  Machine m;
  PresentBackBuffer(&m.back);
  pc::FlushWindow();
  for (auto _ : state) {
    host::ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), m.argb.data(), kWidth);
    benchmark::DoNotOptimize(m.argb.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kFrame));
}
BENCHMARK(BM_ConvertFrameOnly)
    ->Name(host::ConvertFrameHasAvx2() ? "BM_ConvertFrameOnly/avx2" : "BM_ConvertFrameOnly/scalar");

void BM_ConvertFrameScalar(benchmark::State& state) {
  Machine m;
  PresentBackBuffer(&m.back);
  pc::FlushWindow();
  for (auto _ : state) {
    host::ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), m.argb.data(), kWidth,
                       host::ConvertPath::Scalar);
    benchmark::DoNotOptimize(m.argb.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kFrame));
}
BENCHMARK(BM_ConvertFrameScalar);

void BM_Memcpy(benchmark::State& state) {
  // The size of the output, 4 bytes a pixel: copying the 1-byte input alone would
  // be a quarter of the work the conversion and SDL's blit do.
  std::vector<uint8_t> from(kFrame * 4), to(kFrame * 4);
  FillPattern(from.data());
  uint32_t frame = 0;
  for (auto _ : state) {
    Touch(from.data(), frame++);
    std::memcpy(to.data(), from.data(), kFrame * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kFrame));
}
BENCHMARK(BM_Memcpy);

void BM_SdlBlitIndex8ToArgb(benchmark::State& state) {
  SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!indexed || !argb) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  // The same colours our present uses: the BIOS table of the 640x480 mode.
  Machine m;
  SDL_Color colours[256];
  const uint8_t* table = pc::ColourTable();
  for (int i = 0; i < 256; ++i)
    colours[i] = SDL_Color{pc::DacLevel8(table[i * 3]), pc::DacLevel8(table[i * 3 + 1]),
                           pc::DacLevel8(table[i * 3 + 2]), 255};
  SDL_SetPaletteColors(indexed->format->palette, colours, 0, 256);
  for (int y = 0; y < kHeight; ++y)
    std::memcpy(static_cast<uint8_t*>(indexed->pixels) + y * indexed->pitch, m.back.MEMData + y * kWidth,
                kWidth);
  // Both conversions give the same pixels, so the race is a fair one.
  SDL_BlitSurface(indexed, nullptr, argb, nullptr);
  host::ConvertFrame(m.back.MEMData, table, m.argb.data(), kWidth);
  for (int y = 0; y < kHeight; ++y) {
    if (std::memcmp(static_cast<uint8_t*>(argb->pixels) + y * argb->pitch, &m.argb[y * kWidth], kWidth * 4) !=
        0) {
      state.SkipWithError("SDL's pixels differ from ConvertFrame's");
      break;
    }
  }
  uint32_t frame = 0;
  for (auto _ : state) {
    static_cast<uint8_t*>(indexed->pixels)[frame++ % 4096] ^= 0x55;
    SDL_BlitSurface(indexed, nullptr, argb, nullptr);
    benchmark::DoNotOptimize(argb->pixels);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kFrame));
  SDL_FreeSurface(indexed);
  SDL_FreeSurface(argb);
}
BENCHMARK(BM_SdlBlitIndex8ToArgb);

}  // namespace

BENCHMARK_MAIN();
