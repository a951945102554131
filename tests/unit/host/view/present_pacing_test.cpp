#include "host/view/present_pacing.h"

#include <gtest/gtest.h>

#include <map>

namespace host {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

// A program at the VGA text mode's 70.086 Hz that completes each frame 3 ms into
// its period (drawing takes a while); frame `slow` takes 40 ms longer.
std::vector<PaceNanoseconds> ProgramFrames(int count, int slow = -1) {
  std::vector<PaceNanoseconds> at;
  for (int n = 0; n < count; ++n) {
    PaceNanoseconds t = n * kSecond * 1000 / 70086 + 3'000'000;
    if (slow >= 0 && n >= slow) t = std::max<PaceNanoseconds>(t, slow * kSecond * 1000 / 70086 + 43'000'000);
    at.push_back(t);
  }
  return at;
}

TEST(PresentPacing, SeventyHertzOnCommonDisplays) {
  struct Case {
    uint32_t millihertz;
    int maxStep;           // frames advanced from one refresh to the next
    int drops;             // frames never shown in the second
    int minHold, maxHold;  // refreshes each shown frame stays
  } cases[] = {
      {60000, 2, 10, 1, 1},  // one frame in seven dropped
      {70086, 1, 0, 1, 1},   // every frame once
      {75000, 1, 0, 1, 2},  {120000, 1, 0, 1, 2}, {144000, 1, 0, 2, 3},
  };
  const auto frames = ProgramFrames(200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.millihertz);
    const SimulatedRefreshClock clock(c.millihertz);
    const int refreshes = static_cast<int>(c.millihertz / 1000) * 2;  // two seconds
    const auto screen = FramesOnScreen(clock, frames, refreshes);
    // Count over the second second, after the start.
    std::map<int64_t, int> holds;
    int drops = 0, maxStep = 0;
    PaceNanoseconds at = 0;
    for (int r = 0; r < refreshes; ++r) {
      at = clock.NextRefresh(at);
      ASSERT_GE(screen[r], 0);
      ASSERT_LE(frames[screen[r]], at) << "a frame shown before it was complete";
      if (screen[r] + 1 < static_cast<int64_t>(frames.size())) {
        ASSERT_GT(frames[screen[r] + 1], at) << "a newer complete frame held back";
      }
      if (r < refreshes / 2 + 1) continue;
      const int step = static_cast<int>(screen[r] - screen[r - 1]);
      maxStep = std::max(maxStep, step);
      drops += std::max(0, step - 1);
      ++holds[screen[r]];
    }
    EXPECT_EQ(maxStep, c.maxStep);
    EXPECT_NEAR(drops, c.drops, 1);
    holds.erase(holds.begin());  // the first and last may be cut by the window
    holds.erase(std::prev(holds.end()));
    for (auto [frame, count] : holds) {
      EXPECT_GE(count, c.minHold) << frame;
      EXPECT_LE(count, c.maxHold) << frame;
    }
  }
}

TEST(PresentPacing, DropsAtSixtyHertzAreSpreadEvenly) {
  const SimulatedRefreshClock clock(60000);
  const auto screen = FramesOnScreen(clock, ProgramFrames(200), 120);
  int lastDrop = -100, closest = 1000;
  for (int r = 1; r < 120; ++r) {
    if (screen[r] - screen[r - 1] < 2) continue;
    closest = std::min(closest, r - lastDrop);
    lastDrop = r;
  }
  EXPECT_GE(closest, 5);  // 60 refreshes and 10 drops: every sixth refresh
}

// A frame that takes longer than a refresh: the one before stays on screen (no
// half-drawn frame) and the slow one appears at the first refresh after it is done.
TEST(PresentPacing, ASlowFrameKeepsTheLastOneOnScreen) {
  for (uint32_t millihertz : {60000u, 70086u, 75000u, 120000u, 144000u}) {
    SCOPED_TRACE(millihertz);
    const auto frames = ProgramFrames(100, 20);
    const SimulatedRefreshClock clock(millihertz);
    const auto screen = FramesOnScreen(clock, frames, static_cast<int>(millihertz / 1000));
    PaceNanoseconds at = 0;
    bool slowSeen = false;
    for (size_t r = 0; r < screen.size(); ++r) {
      at = clock.NextRefresh(at);
      if (at < frames[20]) {
        EXPECT_LE(screen[r], 19);
      } else if (!slowSeen) {
        EXPECT_GE(screen[r], 20);  // at once, at the first refresh after it is done
        slowSeen = true;
      }
    }
    EXPECT_TRUE(slowSeen);
  }
}

TEST(PresentPacing, RefreshReportsOnlyNewFrames) {
  PresentPacer pacer;
  EXPECT_EQ(pacer.Refresh(10), -1);  // nothing yet
  pacer.FrameCompleted(0, 5);
  pacer.FrameCompleted(1, 12);
  EXPECT_EQ(pacer.Refresh(10), 0);
  EXPECT_EQ(pacer.Refresh(11), -1);  // frame 0 is on screen already
  pacer.FrameCompleted(2, 13);
  EXPECT_EQ(pacer.Refresh(20), 2);  // 1 is dropped, not shown late
}

// A frame completed at the very instant of a refresh is complete by then: that
// refresh shows it; one a nanosecond later waits for the next.
TEST(PresentPacing, AFrameCompletedAtTheRefreshInstantIsShownThen) {
  const SimulatedRefreshClock clock(100000);  // 100 Hz: refreshes at 10, 20, 30 ms
  constexpr PaceNanoseconds kMs = 1'000'000;
  const struct {
    const char* what;
    std::vector<PaceNanoseconds> completedAt;
    std::vector<int64_t> screen;
  } cases[] = {
      {"at the refreshes", {10 * kMs, 20 * kMs}, {0, 1, 1}},
      {"a nanosecond after", {10 * kMs + 1, 20 * kMs + 1}, {-1, 0, 1}},
      {"a nanosecond before", {10 * kMs - 1, 20 * kMs - 1}, {0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FramesOnScreen(clock, c.completedAt, 3), c.screen);
    PresentPacer pacer;
    pacer.FrameCompleted(0, c.completedAt[0]);
    EXPECT_EQ(pacer.Refresh(10 * kMs), c.screen[0]);
  }
}

TEST(PresentPacing, SimulatedClockKeepsItsRateOverLongRuns) {
  const SimulatedRefreshClock clock(59940, 1000);
  EXPECT_EQ(clock.NextRefresh(0), 1000);
  PaceNanoseconds at = 0;
  for (int i = 0; i <= 598; ++i) at = clock.NextRefresh(at);  // refresh 598, ten seconds in
  // Adding a rounded period each time would be 10 ns off by now.
  EXPECT_NEAR(static_cast<double>(at - 1000), 598 * 1e12 / 59940, 1.0);
}

}  // namespace
}  // namespace host
