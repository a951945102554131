#include <gtest/gtest.h>

#include <algorithm>

#include "intro/globals.h"
#include "intro/intro_driver.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/timer.h"
#include "pc/vga.h"
#include "tick/frame_tick.h"

namespace {

TEST(FrameTick, WaitReturnsOnTheChangeAcrossTheWrap) {
  pc::ResetMachine({.virtualTime = true});
  FrameTick = 0xFFFFFFFFu;
  pc::StartTimer(60000, FrameTickCallback);
  pc::Nanoseconds before = pc::Now();
  WaitForTick();
  EXPECT_EQ(FrameTick.load(), 0u);
  EXPECT_LE(pc::Now() - before, pc::TimerPeriod(60000));
  WaitForTick();
  EXPECT_EQ(FrameTick.load(), 1u);
  pc::StopAllTimers();
}

// Wakes the program's waits early, every `every` ns (input events, a pump), in
// virtual time.
class EarlyWakeUps : public pc::Host {
 public:
  explicit EarlyWakeUps(pc::Nanoseconds every) : every_(every) {}
  pc::Nanoseconds VirtualWakeUp(pc::Nanoseconds deadline) override {
    return every_ > 0 ? std::min(deadline, pc::Now() + every_) : deadline;
  }

 private:
  pc::Nanoseconds every_;
};

// The tick is an interrupt: it advances at each period's time while a frame works.
// A frame whose work takes one and a half periods waits for the next change, so
// the loop runs on exactly every second tick; the tick it missed is not caught up,
// however often the wait wakes early.
TEST(FrameTick, AFrameOfOneAndAHalfPeriodsRunsOnEverySecondTick) {
  const pc::Nanoseconds period = pc::TimerPeriod(60000);
  for (pc::Nanoseconds wakeEvery : {pc::Nanoseconds{0}, pc::Nanoseconds{1'500'000}}) {
    SCOPED_TRACE(wakeEvery);
    pc::ResetMachine({.virtualTime = true});
    EarlyWakeUps host(wakeEvery);
    pc::InstallHost(&host);
    pc::StartTimer(60000, FrameTickCallback);
    WaitForTick();
    for (int frame = 0; frame < 30; ++frame) {
      const uint32_t tick = FrameTick.load();
      const pc::Nanoseconds began = pc::Now();
      for (int half = 1; half <= 3; ++half) {  // the frame's work
        pc::AdvanceVirtualTimeTo(began + half * period / 2);
        EXPECT_EQ(FrameTick.load(), tick + half / 2) << "frame " << frame << ", half period " << half;
      }
      WaitForTick();
      EXPECT_EQ(FrameTick.load(), tick + 2) << "frame " << frame;
      EXPECT_GE(pc::Now() - began, 2 * period - wakeEvery) << "frame " << frame;
      EXPECT_LE(pc::Now() - began, 2 * period + wakeEvery) << "frame " << frame;
    }
    pc::StopAllTimers();
    pc::InstallHost(nullptr);
  }
}

TEST(IntroDriver, MissingGlobalBufferStopsBeforeAnythingRuns) {
  pc::ResetMachine({.virtualTime = true});
  uint8_t* pixels = BackBuffer->MEMData;
  BackBuffer->MEMData = nullptr;  // as if its allocation had failed
  testing::internal::CaptureStdout();
  int code = IntroMain();
  std::string out = testing::internal::GetCapturedStdout();
  BackBuffer->MEMData = pixels;
  EXPECT_EQ(code, kExitIntroResources);
  EXPECT_NE(out.find("not enough memory"), std::string::npos);
  EXPECT_EQ(pc::CurrentMode(), 3);  // never left text mode
}

TEST(IntroDriver, ClosingMessageBytes) {
  const std::string message = kClosingMessage;
  EXPECT_EQ(message,
            "Om 5 Minuter Kommer Str\xF6mmen Tillbaka...\n[L\xE4s 5 timmar]...\nDAVEVAR - [Blorvak]\n");
}

}  // namespace
