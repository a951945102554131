#include <gtest/gtest.h>

#include <cstring>

#include "pc/display.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

void SetBank(uint16_t bank) {
  pc::Registers r;
  r.ax = 0x4F05;
  r.dx = bank;
  pc::Interrupt(0x10, r);
  ASSERT_EQ(r.ax, 0x004F);
}

void SetMode(uint16_t mode) {
  pc::Registers r;
  r.ax = 0x4F02;
  r.bx = mode;
  pc::Interrupt(0x10, r);
}

class Display : public ::testing::Test {
 protected:
  void SetUp() override { pc::ResetMachine({.virtualTime = true}); }
};

TEST_F(Display, WindowWritesReachTheirBankAndComeBack) {
  SetMode(0x0101);
  SetBank(2);
  ScreenWindow[5] = 0xAB;
  SetBank(3);
  EXPECT_EQ(ScreenWindow[5], 0);  // another bank
  ScreenWindow[5] = 0xCD;
  SetBank(2);
  EXPECT_EQ(ScreenWindow[5], 0xAB);  // written through the window, read back through it
  pc::FlushWindow();
  EXPECT_EQ(pc::DisplayMemory()[2 * 65536 + 5], 0xAB);
  EXPECT_EQ(pc::DisplayMemory()[3 * 65536 + 5], 0xCD);
}

TEST_F(Display, ModeSetClearsMemoryUnlessBit15) {
  SetMode(0x0101);
  SetBank(1);
  ScreenWindow[0] = 9;
  SetMode(0x8101);  // keep memory
  pc::FlushWindow();
  EXPECT_EQ(pc::DisplayMemory()[65536], 9);
  EXPECT_EQ(ScreenWindow[0], 9);
  SetMode(0x0101);
  EXPECT_EQ(pc::DisplayMemory()[65536], 0);
  EXPECT_EQ(ScreenWindow[0], 0);
}

TEST_F(Display, WindowPastDisplayMemoryKeepsNothing) {
  SetBank(300);
  ScreenWindow[0] = 1;
  EXPECT_EQ(pc::DisplayMemory()[0], 0);
  SetBank(300);
  EXPECT_EQ(ScreenWindow[0], 0xFF);  // open bus
}

TEST_F(Display, UnknownModeFailsAndKeepsTheMode) {
  pc::Registers r;
  r.ax = 0x4F02;
  r.bx = 0x0105;
  pc::Interrupt(0x10, r);
  EXPECT_EQ(r.ax, 0x014F);
  EXPECT_EQ(pc::CurrentMode(), 0x0003);
}

}  // namespace
