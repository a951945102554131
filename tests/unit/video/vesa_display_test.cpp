/*
 * Checks the 640 x 480, 256-colour display code against the emulated machine. Each test resets the
 * machine in virtual time and sets mode 0x101. Writes go through ScreenWindow one 65536-byte bank
 * at a time, and reads come from the whole display memory after the window is flushed. The tests
 * also check which bank the window is left on after a copy or clear.
 */
#include "video/vesa_display.h"

#include <gtest/gtest.h>

#include <cstring>

#include "memory/mem_object.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

class VesaDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine({.virtualTime = true});
    SetVideoMode(0x101);
  }
  // Rows are 640 bytes. Flushing first makes display memory hold what was last written through the
  // window.
  static uint8_t Pixel(int row, int column) {
    pc::FlushWindow();
    return pc::DisplayMemory()[row * 640 + column];
  }
};

TEST_F(VesaDisplay, PresentCopiesTheBufferAndLeavesTheRestOfBank4) {
  pc::SelectBank(4);
  // The screen is 640 * 480 = 307200 bytes, which ends 0xB000 bytes into bank 4. The last 0x5000
  // bytes of that bank lie off screen, and the copy must not touch them.
  std::memset(ScreenWindow + 0xB000, 0x77, 0x5000);  // beyond the screen
  MemObject buffer(kScreenBytes);
  for (uint32_t i = 0; i < kScreenBytes; ++i) buffer.MEMData[i] = uint8_t(i * 7 + i / 640);
  PresentBackBuffer(&buffer);
  pc::FlushWindow();
  EXPECT_EQ(std::memcmp(pc::DisplayMemory(), buffer.MEMData, kScreenBytes), 0);
  EXPECT_EQ(pc::DisplayMemory()[4 * 65536 + 0xB000], 0x77);
  EXPECT_EQ(pc::DisplayMemory()[4 * 65536 + 0xFFFF], 0x77);
  EXPECT_EQ(pc::WindowBank(), 4);
}

TEST_F(VesaDisplay, BankBoundaryFallsInsideRow102) {
  MemObject buffer(kScreenBytes);
  // Row 102 starts at byte 65280, so column 255 is byte 65535, the last of bank 0, and column 256
  // is the first byte of bank 1.
  buffer.MEMData[102 * 640 + 255] = 11;
  buffer.MEMData[102 * 640 + 256] = 22;
  PresentBackBuffer(&buffer);
  pc::FlushWindow();
  EXPECT_EQ(pc::DisplayMemory()[65535], 11);
  EXPECT_EQ(pc::DisplayMemory()[65536], 22);
}

TEST_F(VesaDisplay, FillBankPatternPaintsFiveBands) {
  FillBankPattern();
  EXPECT_EQ(Pixel(0, 0), 1);
  EXPECT_EQ(Pixel(102, 255), 1);
  EXPECT_EQ(Pixel(102, 256), 2);
  EXPECT_EQ(Pixel(204, 512), 3);
  EXPECT_EQ(Pixel(307, 128), 4);
  EXPECT_EQ(Pixel(409, 384), 5);
  EXPECT_EQ(Pixel(479, 639), 5);
  int counts[6] = {};
  for (uint32_t i = 0; i < kScreenBytes; ++i) ++counts[pc::DisplayMemory()[i]];
  // Each of the first four bands fills one whole bank. The fifth holds the remainder: 307200 - 4 *
  // 65536 = 45056.
  EXPECT_EQ(counts[1], 65536);
  EXPECT_EQ(counts[5], 45056);
}

TEST_F(VesaDisplay, ClearScreenAtTakesTheLowByteOfTheFirstBank) {
  for (uint32_t first : {5u, 261u}) {
    for (uint16_t bank = 0; bank < 16; ++bank) {
      SetWindow(bank);
      std::memset(ScreenWindow, 0xEE, 65536);
    }
    ClearScreenAt(ScreenWindow, first);
    pc::FlushWindow();
    const uint8_t* memory = pc::DisplayMemory();
    // 261 has the low byte 5, so both runs clear from bank 5 on. One screen's worth, 307200 bytes,
    // covers banks 5 to 8 and bank 9 up to 0xAFFF.
    EXPECT_EQ(memory[4 * 65536 + 65535], 0xEE) << first;  // banks 0-4 untouched
    for (int bank = 5; bank <= 8; ++bank) {
      EXPECT_EQ(memory[bank * 65536], 0) << first;
      EXPECT_EQ(memory[bank * 65536 + 65535], 0) << first;
    }
    EXPECT_EQ(memory[9 * 65536 + 0xAFFF], 0) << first;
    EXPECT_EQ(memory[9 * 65536 + 0xB000], 0xEE) << first;
    EXPECT_EQ(pc::WindowBank(), 9);
  }
}

TEST_F(VesaDisplay, ModeSwitchesReachTheMachine) {
  EXPECT_EQ(pc::CurrentMode(), 0x101);
  SetVideoMode(3);
  EXPECT_EQ(pc::CurrentMode(), 3);
}

TEST_F(VesaDisplay, MissingBackBufferPresentsNothing) {
  // An empty buffer and a null pointer both leave the freshly reset display at zero.
  MemObject empty(0);
  PresentBackBuffer(&empty);
  PresentBackBuffer(nullptr);
  EXPECT_EQ(Pixel(0, 0), 0);
}

}  // namespace
