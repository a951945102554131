// Presentation paced to the display: at each refresh the display shows the newest
// frame the program has completed by then, never one it is still drawing, and no
// newer frame is held back. The program's time stays its own (the timer's and the
// retrace's): a 70 Hz program on a 60 Hz display drops one frame in seven, evenly;
// on a 70 Hz display every frame is shown once; a frame that takes longer than a
// refresh stays on screen until the next one is complete.
//
// RefreshClock is the seam that stands in for vsync: the real one waits for the
// display, a simulated one gives refresh times at a chosen rate.
#pragma once
#include <cstdint>
#include <vector>

namespace host {

using PaceNanoseconds = int64_t;

class RefreshClock {
 public:
  virtual ~RefreshClock() = default;
  // The time of the first refresh after `now`.
  virtual PaceNanoseconds NextRefresh(PaceNanoseconds now) const = 0;
};

// A display refreshing at `millihertz` / 1000 Hz from time `phase` on.
class SimulatedRefreshClock : public RefreshClock {
 public:
  SimulatedRefreshClock(uint32_t millihertz, PaceNanoseconds phase = 0);
  PaceNanoseconds NextRefresh(PaceNanoseconds now) const override;

 private:
  uint32_t millihertz_;
  PaceNanoseconds phase_;
};

// Follows completed frames and says which one each refresh shows.
class PresentPacer {
 public:
  // The program completed frame `frame` (numbers rise) at `at`.
  void FrameCompleted(int64_t frame, PaceNanoseconds at);
  // The refresh at `at`: the newest frame completed by then, or -1 when that is
  // the frame already on screen (nothing to present).
  int64_t Refresh(PaceNanoseconds at);

 private:
  struct Completed {
    int64_t frame;
    PaceNanoseconds at;
  };
  std::vector<Completed> pending_;  // completed, not yet due or not yet shown
  int64_t shown_ = -1;
};

// The frame on screen at each of the first `refreshes` refreshes of `clock` after
// time 0, for frames completed at `completedAt` (frame n at completedAt[n]); -1
// before the first frame.
std::vector<int64_t> FramesOnScreen(const RefreshClock& clock,
                                    const std::vector<PaceNanoseconds>& completedAt, int refreshes);

}  // namespace host
