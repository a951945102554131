// The sound device's mixing: the frames the host's audio output plays, the marks
// that map the frames played to the row heard, and the No-Sound clock, which keeps
// musical time with no output at all. Everything here runs under g_kit.mutex
// (kit_internal.h): the audio thread takes it in Render, the timer thread to
// catch up the No-Sound clock, the main thread to play and poll.
#include "kit/kit_internal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <libopenmpt/libopenmpt.hpp>
#include <mutex>

#include "pc/clock.h"

namespace kit {
namespace {

constexpr size_t kMaxMarks = 16384;  // a bound for a program that never asks

int ChunkFrames() { return std::max(1, g_kit.device.rate / kChunkDivisor); }

}  // namespace

void MarkLocked() {
  auto& p = *g_kit.playing->player;
  Mark m{g_kit.rendered, static_cast<uint32_t>(std::max(0, p.get_current_order())),
         static_cast<uint32_t>(std::max(0, p.get_current_pattern())),
         static_cast<uint32_t>(std::max(0, p.get_current_row())), 0};
  if (!g_kit.haveRow || m.order != g_kit.lastOrder || m.row != g_kit.lastRow) {
    g_kit.haveRow = true;
    g_kit.lastOrder = m.order;
    g_kit.lastRow = m.row;
    auto it = g_kit.playing->syncs.find(SyncKey(m.pattern, m.row));
    if (it != g_kit.playing->syncs.end()) g_kit.renderSync = it->second;
    // The module's own global-volume command replaces the music volume, gain
    // included, also when it sets the volume the player already has (full).
    if (g_kit.playing->amplified && (g_kit.playing->globalVolumeRows.count(SyncKey(m.pattern, m.row)) ||
                                     g_kit.playing->interactive->get_global_volume() != 1.0)) {
      p.set_render_param(openmpt::module::RENDER_MASTERGAIN_MILLIBEL, 0);
      g_kit.playing->amplified = false;
    }
  }
  m.sync = g_kit.renderSync;
  if (!g_kit.marks.empty()) {
    const Mark& last = g_kit.marks.back();
    if (last.frame == m.frame)
      g_kit.marks.pop_back();
    else if (last.order == m.order && last.pattern == m.pattern && last.row == m.row && last.sync == m.sync)
      return;  // the last mark still holds
  }
  g_kit.marks.push_back(m);
  if (g_kit.marks.size() > kMaxMarks) g_kit.marks.pop_front();
}

// Renders frames into out in the device's format, or, with out null, into scratch
// (No Sound: only the musical time matters).
void RenderLocked(void* out, int64_t frames) {
  // A replay over a real output mixes as the output does, so that the mixer's
  // history (interpolation, ramps) is the output's when it takes over.
  const int channels = out || g_kit.replayOverOutput ? g_kit.device.channels : 1;
  const int bits = out ? g_kit.device.bits : 16;
  const int chunk = ChunkFrames();
  int64_t done = 0;
  while (done < frames) {
    const int n = static_cast<int>(std::min<int64_t>(chunk, frames - done));
    int16_t* target = (out && bits == 16) ? static_cast<int16_t*>(out) + done * channels : g_kit.scratch;
    size_t got = 0;
    if (g_kit.playing) {
      try {
        auto& p = *g_kit.playing->player;
        got = channels == 2 ? p.read_interleaved_stereo(g_kit.device.rate, n, target)
                            : p.read(g_kit.device.rate, n, target);
      } catch (...) {
        got = 0;  // nothing may escape onto the audio thread; the rest is silence
      }
    }
    std::fill(target + got * channels, target + static_cast<size_t>(n) * channels, int16_t{0});
    if (out && bits == 8) {
      uint8_t* bytes = static_cast<uint8_t*>(out) + done * channels;
      for (int i = 0; i < n * channels; ++i) bytes[i] = static_cast<uint8_t>((target[i] >> 8) + 128);
    }
    done += n;
    g_kit.rendered += n;
    if (g_kit.playing && got > 0) MarkLocked();
  }
}

int64_t NoSoundFramesNow() {
  const pc::Nanoseconds ns = std::max<pc::Nanoseconds>(0, pc::Now() - g_kit.device.startTime);
  const int64_t rate = g_kit.device.rate;
  return ns / 1'000'000'000 * rate + ns % 1'000'000'000 * rate / 1'000'000'000;
}

// No Sound plays nothing but keeps musical time: render into scratch up to now.
void CatchUpLocked() {
  if (!g_kit.device.open || !g_kit.device.noSound) return;
  const int64_t target = NoSoundFramesNow();
  if (target <= g_kit.rendered) return;
  if (g_kit.playing && g_kit.replayOverOutput && !QuietNowLocked())
    SetQuietMixingLocked(*g_kit.playing, false);
  if (g_kit.playing)
    RenderLocked(nullptr, target - g_kit.rendered);
  else
    g_kit.rendered = target;
}

void KitAudio::Render(void* samples, int frames) {
  std::lock_guard lock(g_kit.mutex);
  if (g_kit.replayOverOutput) {
    const int bytes = frames * g_kit.device.channels * (g_kit.device.bits / 8);
    std::fill_n(static_cast<uint8_t*>(samples), bytes, g_kit.device.bits == 8 ? uint8_t{128} : uint8_t{0});
    g_kit.replaySilence += frames;
    return;
  }
  RenderLocked(samples, frames);
}

KitAudio g_audio;

}  // namespace kit
