// Seeking: a replay of the program from an earlier moment of the clock, during
// which the device counts frames by the clock as No Sound does and the output is
// fed silence, and the quiet mixing of what nobody hears. All under g_kit.mutex
// (kit_internal.h).
#include "kit/kit.h"

#include <cstdint>
#include <libopenmpt/libopenmpt.hpp>
#include <mutex>

#include "kit/kit_internal.h"
#include "pc/clock.h"

namespace kit {

// What nobody hears (No Sound, a replay) is mixed with the cheapest interpolation:
// it moves the sample positions exactly as the default does, it only computes the
// samples more roughly, and the mixing is most of a replay's time. The mixer's
// history differs for some milliseconds after a change, so a replay mixes its last
// moments in full before the output takes over.
constexpr pc::Nanoseconds kReplayWarmUp = 100'000'000;

void SetQuietMixingLocked(Module& m, bool quiet) {
  m.player->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, quiet ? 1 : 0);
}

bool QuietNowLocked() {
  return g_kit.device.noSound && !(g_kit.replayOverOutput && pc::Now() >= g_kit.replayWarmFrom);
}

void BeginReplay(int64_t until) {
  std::lock_guard lock(g_kit.mutex);
  g_kit.replayWarmFrom = until == INT64_MAX ? INT64_MAX : until - kReplayWarmUp;
  if (!g_kit.device.open) return;
  if (!g_kit.device.noSound && !g_kit.replayOverOutput) {
    g_kit.replayOverOutput = true;
    g_kit.outputRendered = g_kit.rendered;
    g_kit.replaySilence = 0;
    g_kit.device.noSound = true;
    // Counted from the run's start, as an output that counts by the clock does.
    g_kit.device.startTime = pc::Now();
  }
  // The clock has gone back: the frames count from it again, as at the module's start.
  g_kit.playing = nullptr;
  g_kit.marks.clear();
  g_kit.rendered = NoSoundFramesNow();
}

void EndReplay() {
  std::lock_guard lock(g_kit.mutex);
  if (!g_kit.replayOverOutput) return;
  CatchUpLocked();  // the module exactly at the run's end
  if (g_kit.playing) SetQuietMixingLocked(*g_kit.playing, false);
  g_kit.replayOverOutput = false;
  g_kit.device.noSound = false;
  g_kit.rendered = g_kit.outputRendered + g_kit.replaySilence;
  // What the output plays before this frame is the run's silence: until it is
  // through, the position heard is the first mark's.
  g_kit.marks.clear();
  g_kit.haveRow = false;
  if (g_kit.playing) MarkLocked();
}

}  // namespace kit
