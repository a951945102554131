#include "host/watch/volume.h"

#include <algorithm>
#include <atomic>

namespace host::watch {
namespace {

std::atomic<int> g_volume{100};
std::atomic<bool> g_muted{false};

}  // namespace

int Volume() { return g_volume.load(); }
void SetVolume(int percent) { g_volume = std::clamp(percent, 0, 100); }
bool Muted() { return g_muted.load(); }
void SetMuted(bool muted) { g_muted = muted; }

void ApplyVolume(void* samples, int count, int bits) {
  const int level = g_muted ? 0 : g_volume.load();
  if (level == 100) return;
  // The level as a gain in 1/65536 steps, square law: equal steps sound about
  // equally far apart, where a linear gain crowds the audible change at the bottom.
  const int64_t gain = static_cast<int64_t>(level) * level * 65536 / 10000;
  if (bits == 16) {
    int16_t* s = static_cast<int16_t*>(samples);
    for (int i = 0; i < count; ++i) s[i] = static_cast<int16_t>(s[i] * gain / 65536);
  } else {
    uint8_t* s = static_cast<uint8_t*>(samples);
    for (int i = 0; i < count; ++i) s[i] = static_cast<uint8_t>(128 + (s[i] - 128) * gain / 65536);
  }
}

}  // namespace host::watch
