/*
 * Tests FpsCounter against the emulated machine's virtual clock. StartTiming and StopTiming record
 * the time in milliseconds, CountFrame adds to Frames, and PrintAverageFps prints frames times
 * 1000 over the elapsed milliseconds, cut toward zero. The average report also stops a running
 * counter and puts the video card back in text mode 3. The fixture resets the machine before each
 * test, so the clock starts from zero, as the 1234 ms start time shows.
 */
#include "diag/fps_counter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

class FrameRate : public ::testing::Test {
 protected:
  void SetUp() override { pc::ResetMachine({.virtualTime = true}); }

  // Virtual time: the clock moves only when told to.
  static void AdvanceMs(int64_t ms) { pc::AdvanceVirtualTimeTo(pc::Now() + ms * 1000000); }

  static std::string Average(FpsCounter& counter) {
    std::ostringstream out;
    counter.PrintAverageFps(out);
    return out.str();
  }
  static std::string Count(const FpsCounter& counter) {
    std::ostringstream out;
    counter.PrintFrameCount(out);
    return out.str();
  }

  // Frames are counted while the clock stands still, so only the advance between start and stop
  // counts as elapsed time.
  static void Time(FpsCounter& counter, uint32_t frames, int64_t ms) {
    counter.StartTiming();
    for (uint32_t i = 0; i < frames; ++i) counter.CountFrame();
    AdvanceMs(ms);
    counter.StopTiming();
  }
};

TEST_F(FrameRate, StartsAtZero) {
  const FpsCounter counter;
  EXPECT_EQ(counter.Running, 0);
  EXPECT_EQ(counter.Frames, 0u);
  EXPECT_EQ(counter.StartTime, 0u);
  EXPECT_EQ(counter.StopTime, 0u);
}

TEST_F(FrameRate, TimesOnTheMillisecondClock) {
  AdvanceMs(1234);
  FpsCounter counter;
  counter.StartTiming();
  EXPECT_EQ(counter.Running, 1);
  // Now is in nanoseconds (AdvanceMs adds ms x 1000000), while StartTime holds milliseconds.
  EXPECT_EQ(counter.StartTime, 1234u);
  AdvanceMs(500);
  counter.StopTiming();
  EXPECT_EQ(counter.Running, 0);
  EXPECT_EQ(counter.StopTime, 1734u);
}

TEST_F(FrameRate, AverageIsCutTowardZero) {
  struct Case {
    uint32_t frames;
    int64_t ms;
    const char* line;
  } cases[] = {
      {350, 5000, "Average Frames Per Second=70\n"},
      {999, 10000, "Average Frames Per Second=99\n"},  // 99.9
      {1, 3000, "Average Frames Per Second=0\n"},
      {60, 1, "Average Frames Per Second=60000\n"},
      // No time elapsed: no finite rate, reported as 0.
      {10, 0, "Average Frames Per Second=0\n"},
  };
  // For example, 350 frames in 5000 ms give 350000 / 5000 = 70, and 999 frames in 10000 ms cut
  // 99.9 down to 99.
  for (const Case& c : cases) {
    FpsCounter counter;
    Time(counter, c.frames, c.ms);
    EXPECT_EQ(Average(counter), c.line) << c.frames << " frames in " << c.ms << " ms";
  }
}

TEST_F(FrameRate, FrameTimesThousandWrapsIn32Bits) {
  FpsCounter counter;
  Time(counter, 0, 1);
  counter.Frames = 4294968;  // x 1000 = 2^32 + 704
  EXPECT_EQ(Average(counter), "Average Frames Per Second=704\n");
  counter.Frames = 4294967;  // x 1000 = 2^32 - 296, still fits
  EXPECT_EQ(Average(counter), "Average Frames Per Second=4294967000\n");
}

TEST_F(FrameRate, AverageStopsARunningCounterOnce) {
  FpsCounter counter;
  counter.StartTiming();
  for (int i = 0; i < 140; ++i) counter.CountFrame();
  AdvanceMs(2000);
  // The report stops the counter at the current time, 2000 ms after the start, so the 3000 ms
  // advanced afterwards change nothing.
  EXPECT_EQ(Average(counter), "Average Frames Per Second=70\n");
  EXPECT_EQ(counter.Running, 0);
  EXPECT_EQ(counter.StopTime - counter.StartTime, 2000u);
  AdvanceMs(3000);
  EXPECT_EQ(Average(counter), "Average Frames Per Second=70\n");
}

TEST_F(FrameRate, AverageSwitchesToTextMode) {
  pc::Registers r;
  // BIOS video interrupt 0x10, function 0x4F02, sets VESA mode 0x101, a graphics mode, so the
  // return to mode 3 can be seen.
  r.ax = 0x4F02;
  r.bx = 0x0101;
  pc::Interrupt(0x10, r);
  ASSERT_EQ(pc::CurrentMode(), 0x0101);
  FpsCounter counter;
  Time(counter, 5, 100);
  Average(counter);
  EXPECT_EQ(pc::CurrentMode(), 0x0003);
}

TEST_F(FrameRate, FrameCountAtAnyTime) {
  FpsCounter counter;
  counter.StartTiming();
  EXPECT_EQ(Count(counter), "FPSCNT=0\n");
  counter.CountFrame();
  counter.CountFrame();
  counter.CountFrame();
  EXPECT_EQ(Count(counter), "FPSCNT=3\n");
  counter.Frames = 4000000000u;  // printed unsigned
  EXPECT_EQ(Count(counter), "FPSCNT=4000000000\n");
}

TEST_F(FrameRate, ReportsGoToStandardOutputByDefault) {
  FpsCounter counter;
  Time(counter, 350, 5000);
  // With no stream given both reports go to standard output, in the order they are called.
  testing::internal::CaptureStdout();
  counter.PrintFrameCount();
  counter.PrintAverageFps();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "FPSCNT=350\nAverage Frames Per Second=70\n");
}

}  // namespace
