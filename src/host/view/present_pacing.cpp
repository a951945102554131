/*
 * Picks the completed frame each display refresh shows: frames enter a PresentPacer in completion
 * order, each Refresh takes the newest one due and drops the older ones, and FramesOnScreen drives
 * this from a RefreshClock's times.
 */
#include "host/view/present_pacing.h"

#include <algorithm>

namespace host {

SimulatedRefreshClock::SimulatedRefreshClock(uint32_t millihertz, PaceNanoseconds phase)
    : millihertz_(millihertz), phase_(phase) {}

// Refresh k is at phase + k * 10^12 / millihertz, rounded down to whole nanoseconds,
// so that no drift builds up over a long run.
PaceNanoseconds SimulatedRefreshClock::NextRefresh(PaceNanoseconds now) const {
  constexpr int64_t kNanosecondMillihertz = 1'000'000'000'000;
  if (now < phase_) return phase_;
  int64_t k = (now - phase_) * millihertz_ / kNanosecondMillihertz;
  while (phase_ + k * kNanosecondMillihertz / millihertz_ <= now) ++k;
  return phase_ + k * kNanosecondMillihertz / millihertz_;
}

void PresentPacer::FrameCompleted(int64_t frame, PaceNanoseconds at) { pending_.push_back({frame, at}); }

int64_t PresentPacer::Refresh(PaceNanoseconds at) {
  int64_t newest = -1;
  // Relies on completion times rising in call order; frames completed after this refresh stay
  // pending for a later one.
  auto due = std::find_if(pending_.begin(), pending_.end(), [at](const Completed& c) { return c.at > at; });
  if (due != pending_.begin()) newest = std::prev(due)->frame;
  pending_.erase(pending_.begin(), due);  // older frames than the newest are dropped
  if (newest < 0 || newest == shown_) return -1;
  shown_ = newest;
  return newest;
}

std::vector<int64_t> FramesOnScreen(const RefreshClock& clock,
                                    const std::vector<PaceNanoseconds>& completedAt, int refreshes) {
  PresentPacer pacer;
  std::vector<int64_t> screen;
  size_t next = 0;
  int64_t onScreen = -1;
  PaceNanoseconds at = 0;
  for (int r = 0; r < refreshes; ++r) {
    at = clock.NextRefresh(at);
    while (next < completedAt.size() && completedAt[next] <= at) {
      pacer.FrameCompleted(static_cast<int64_t>(next), completedAt[next]);
      ++next;
    }
    const int64_t shown = pacer.Refresh(at);
    // A -1 from Refresh keeps the frame already on screen.
    if (shown >= 0) onScreen = shown;
    screen.push_back(onScreen);
  }
  return screen;
}

}  // namespace host
