#include <gtest/gtest.h>

#include <vector>

#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/mouse.h"

namespace {

pc::Registers Call(uint16_t function, uint16_t cx = 0, uint16_t dx = 0) {
  pc::Registers r;
  r.ax = function;
  r.cx = cx;
  r.dx = dx;
  pc::Interrupt(0x33, r);
  return r;
}

TEST(MouseDriver, ResetStatusAndPositionInGraphicsMode) {
  pc::ResetMachine({.virtualTime = true});
  pc::Registers mode;
  mode.ax = 0x4F02;
  mode.bx = 0x0101;
  pc::Interrupt(0x10, mode);
  EXPECT_EQ(Call(0).ax, 0xFFFF);
  pc::Registers status = Call(3);
  EXPECT_EQ(status.cx, 320);
  EXPECT_EQ(status.dx, 240);
  pc::SetPointer(639, 479, 5);
  status = Call(3);
  EXPECT_EQ(status.cx, 639);
  EXPECT_EQ(status.dx, 479);
  EXPECT_EQ(status.bx, 5);
  Call(4, 700, 0xFFFF);  // set position: held to the screen
  status = Call(3);
  EXPECT_EQ(status.cx, 639);
  EXPECT_EQ(status.dx, 0);
}

TEST(MouseDriver, ShowAndHideKeepACount) {
  pc::ResetMachine({.virtualTime = true});
  Call(0);
  EXPECT_FALSE(pc::DriverCursorShown());
  Call(1);
  EXPECT_TRUE(pc::DriverCursorShown());
  Call(2);
  Call(2);
  Call(1);
  EXPECT_FALSE(pc::DriverCursorShown());
}

TEST(MouseDriver, WithoutADriverResetAnswersZero) {
  pc::ResetMachine({.virtualTime = true, .mousePresent = false});
  EXPECT_EQ(Call(0).ax, 0);
  EXPECT_FALSE(pc::DriverCursorShown());
}

// Buttons set by the host between two status calls (one frame of a program that
// reads the mouse once per frame), and what the following status calls report.
TEST(MouseDriverTest, ClicksBetweenStatusCallsAreSeen) {
  struct Case {
    const char* name;
    uint8_t before;                // held at the previous status call
    std::vector<uint8_t> changes;  // host states inside one frame
    std::vector<uint16_t> reads;   // BX of the next status calls
  };
  const Case cases[] = {
      {"click", 0, {1, 0}, {1, 0, 0}},
      {"press held", 0, {1}, {1, 1}},
      {"release and press again", 1, {0, 1}, {0, 1, 1}},
      {"double click shows one click", 0, {1, 0, 1, 0}, {1, 0, 0}},
      {"two buttons at once", 0, {1, 3, 2, 0}, {3, 0}},
      {"press inside a held right button", 2, {3, 2}, {3, 2}},
  };
  for (const Case& c : cases) {
    pc::ResetMachine({.virtualTime = true});
    Call(0);
    pc::SetPointer(10, 10, c.before);
    Call(3);
    for (uint8_t b : c.changes) pc::SetPointer(10, 10, b);
    for (size_t i = 0; i < c.reads.size(); ++i) EXPECT_EQ(Call(3).bx, c.reads[i]) << c.name << ", read " << i;
  }
}

TEST(MouseDriverTest, PressAndReleaseCountersResetWhenRead) {
  pc::ResetMachine({.virtualTime = true});
  Call(0);
  pc::SetPointer(100, 50, 1);
  pc::SetPointer(110, 60, 0);
  pc::SetPointer(120, 70, 1);
  pc::SetPointer(130, 80, 0);
  pc::SetPointer(140, 90, 2);  // right button, still held
  auto info = [](uint16_t function, uint16_t button) {
    pc::Registers r;
    r.ax = function;
    r.bx = button;
    pc::Interrupt(0x33, r);
    return r;
  };
  pc::Registers left = info(5, 0);
  EXPECT_EQ(left.ax, 2);  // the buttons now
  EXPECT_EQ(left.bx, 2);
  EXPECT_EQ(left.cx, 120);
  EXPECT_EQ(left.dx, 70);
  EXPECT_EQ(info(5, 0).bx, 0);  // read, so reset
  pc::Registers released = info(6, 0);
  EXPECT_EQ(released.bx, 2);
  EXPECT_EQ(released.cx, 130);
  EXPECT_EQ(released.dx, 80);
  EXPECT_EQ(info(5, 1).bx, 1);
  EXPECT_EQ(info(6, 1).bx, 0);
  EXPECT_EQ(info(5, 2).bx, 0);
  // The status call has its own latch: the counters do not take the clicks away.
  EXPECT_EQ(Call(3).bx, 3);  // the left click and the right button held
  EXPECT_EQ(Call(3).bx, 2);
}

}  // namespace
