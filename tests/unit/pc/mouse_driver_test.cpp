#include <gtest/gtest.h>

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

}  // namespace
