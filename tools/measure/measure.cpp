/*
 * Plays a module through libopenmpt to time it and to render it. MeasureTune loads the module and
 * records its order list. It then renders in 16-frame blocks, noting the first block in which the
 * player stands at order 1, at order 2 and at each mark row of order 2, and tracks the largest
 * sample. RenderWav renders the given seconds as 16-bit PCM behind a 44-byte WAV header. Both call
 * Configure, so both loop the song and render without dither.
 */
#include "measure/measure.h"

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

namespace assets {
namespace {

constexpr int kRate = 44100;

void Configure(openmpt::module& mod) {
  // A repeat count of -1 loops without end, so rendering past one pass goes on from the restart
  // position instead of stopping.
  mod.set_repeat_count(-1);
  mod.ctl_set_integer("dither", 0);
}

}  // namespace

TuneMeasure MeasureTune(const std::vector<uint8_t>& module, double renderSeconds) {
  TuneMeasure m;
  std::ostringstream log;
  openmpt::module mod(module, log);
  m.log = log.str();
  m.orders = mod.get_num_orders();
  for (int o = 0; o < m.orders; ++o)
    m.rowsAtOrder.push_back(mod.get_pattern_num_rows(mod.get_order_pattern(o)));
  // Read before Configure sets the endless repeat, so this is the length of one pass.
  m.songSeconds = mod.get_duration_seconds();
  Configure(mod);
  // Times as heard: render in short blocks and note the first block in which the
  // player stands at each order and row (the player rounds its ticks to whole
  // samples, so its nominal timing drifts from the rendered one).
  constexpr size_t kBlock = 16;
  std::vector<float> buffer(2 * kBlock);
  // At least 45 s are rendered even for a smaller renderSeconds, so that the marks can still be
  // reached.
  const double until = std::max(renderSeconds, 45.0);
  bool seen1 = false, seen2 = false, seenRow[6] = {};
  size_t done = 0;
  for (; done < static_cast<size_t>(until * kRate);) {
    const int order = mod.get_current_order(), row = mod.get_current_row();
    const double now = static_cast<double>(done) / kRate;
    // Each time is the first frame of a block, so it is late by less than one block (16 / 44100,
    // about 0.36 ms).
    if (order == 1 && !seen1) seen1 = true, m.order1 = now;
    if (order == 2 && !seen2) seen2 = true, m.order2 = now;
    for (int i = 0; i < 6; ++i)
      if (order == 2 && row >= kMarkRows[i] && !seenRow[i]) seenRow[i] = true, m.rows[i] = now;
    const size_t got = mod.read_interleaved_stereo(kRate, kBlock, buffer.data());
    if (got == 0) break;
    if (static_cast<double>(done) < renderSeconds * kRate) {
      for (size_t i = 0; i < 2 * got; ++i) {
        const float v = std::abs(buffer[i]);
        if (v > m.peak) {
          m.peak = v;
          // Dividing the interleaved index by 2 gives the frame within the block.
          m.peakSeconds = static_cast<double>(done + i / 2) / kRate;
        }
      }
    }
    done += got;
    if (seenRow[5] && static_cast<double>(done) >= renderSeconds * kRate) break;
  }
  return m;
}

std::vector<uint8_t> RenderWav(const std::vector<uint8_t>& module, double seconds) {
  std::ostringstream log;
  openmpt::module mod(module, log);
  Configure(mod);
  std::vector<int16_t> pcm(static_cast<size_t>(seconds * kRate) * 2);
  size_t frames = 0;
  while (frames * 2 < pcm.size()) {
    // Asks for at most 4096 frames, and never more than the buffer still holds.
    const size_t want = std::min<size_t>(4096, pcm.size() / 2 - frames);
    const size_t got = mod.read_interleaved_stereo(kRate, want, pcm.data() + frames * 2);
    if (got == 0) break;
    frames += got;
  }
  std::vector<uint8_t> out;
  auto u32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&out](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  // Appending one byte at a time: GCC 12 at -O3 warns falsely about inserting lists.
  auto tag = [&out](const char* text) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(text[i]));
  };
  const uint32_t bytes = static_cast<uint32_t>(frames * 4);
  out.reserve(44 + bytes);
  tag("RIFF");
  // The RIFF size counts everything after this field: 36 header bytes plus the data.
  u32(36 + bytes);
  tag("WAVE");
  tag("fmt ");
  // fmt chunk of 16 bytes: PCM (1), 2 channels, 44100 Hz, 176400 bytes a second, 4 bytes a frame,
  // 16 bits.
  u32(16);
  u16(1);
  u16(2);
  u32(kRate);
  u32(kRate * 4);
  u16(4);
  u16(16);
  tag("data");
  u32(bytes);
  // Each sample goes out low byte first.
  for (size_t i = 0; i < frames * 2; ++i) u16(static_cast<uint16_t>(pcm[i]));
  return out;
}

}  // namespace assets
