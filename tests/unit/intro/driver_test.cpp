#include <gtest/gtest.h>

#include "intro/globals.h"
#include "intro/intro_driver.h"
#include "pc/clock.h"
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
