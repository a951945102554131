/*
 * Checks the emulated keyboard path: key events become scan code bytes at port 60h, IRQ1 runs
 * whatever handler sits in vector 9, and the BIOS handler turns those bytes into key words that
 * BiosReadKey and INT 16h hand out. RecordingHandler stands in for a program's own vector 9
 * handler. It logs each byte into g_seen and, while g_acknowledge holds, sends end-of-interrupt.
 * The fixture resets the machine in virtual time and clears both globals before each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/interrupts.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/ports.h"

namespace {

std::vector<uint8_t> g_seen;
bool g_acknowledge = true;

void RecordingHandler() {
  // One read of port 60h per interrupt, so g_seen gains one byte per IRQ1 delivered.
  g_seen.push_back(pc::InPort(0x60));
  // Writing 20h to port 20h is the end-of-interrupt command; until it comes the next IRQ1 is held
  // back.
  if (g_acknowledge) pc::OutPort(0x20, 0x20);
}

class KeyboardController : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine({.virtualTime = true});
    g_seen.clear();
    g_acknowledge = true;
  }
};

TEST_F(KeyboardController, Irq1CallsVector9AndRestoreGivesTheBiosBack) {
  pc::InterruptHandler bios = pc::GetVector(9);
  pc::SetVector(9, RecordingHandler);
  pc::KeyDown({0x48, true});  // grey up arrow: E0 48
  pc::KeyUp({0x48, true});
  pc::DeliverInterrupts();
  // An extended key is sent as E0 plus its code, and the release sets the top bit: 48h | 80h =
  // C8h.
  EXPECT_EQ(g_seen, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));

  pc::SetVector(9, bios);
  pc::KeyDown({0x01});
  pc::DeliverInterrupts();
  // Still 4, because with the BIOS vector back the Escape byte goes into the BIOS buffer instead.
  EXPECT_EQ(g_seen.size(), 4u);
  ASSERT_TRUE(pc::BiosKeyAvailable());
  EXPECT_EQ(pc::BiosReadKey(), pc::kBiosEscape);
}

TEST_F(KeyboardController, NoFurtherIrqUntilEndOfInterrupt) {
  g_acknowledge = false;
  pc::SetVector(9, RecordingHandler);
  pc::KeyDown({0x1E});
  pc::KeyDown({0x1F});
  pc::DeliverInterrupts();
  // Two bytes are queued, but without end-of-interrupt only the first reaches the handler.
  EXPECT_EQ(g_seen.size(), 1u);
  pc::OutPort(0x20, 0x20);
  pc::DeliverInterrupts();
  EXPECT_EQ(g_seen.size(), 2u);
}

TEST_F(KeyboardController, BiosRoutineTranslatesKeys) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint16_t word;
  };
  const Case cases[] = {
      {{0x1E, 0x9E}, 0x1E61},              // a
      {{0x2A, 0x1E, 0x9E, 0xAA}, 0x1E41},  // Shift+a
      {{0x1C}, pc::kBiosEnter},
      {{0x0E}, pc::kBiosBackspace},
      {{0xE0, 0x48}, pc::kBiosUp},
      {{0x50}, pc::kBiosDown},  // keypad 2 without NumLock acts as Down
  };
  for (const Case& c : cases) {
    // Emptying the buffer makes each case's word the only one, so the check that no key remains
    // holds per case.
    pc::BiosClearKeys();
    pc::SendKeyboardBytes(c.bytes.data(), int(c.bytes.size()));
    pc::DeliverInterrupts();
    ASSERT_TRUE(pc::BiosKeyAvailable());
    EXPECT_EQ(pc::BiosReadKey(), c.word);
    EXPECT_FALSE(pc::BiosKeyAvailable());
  }
}

TEST_F(KeyboardController, Int16PeeksAndReads) {
  pc::BiosPushKey(0x1E61);
  pc::BiosPushKey(0x3062);
  pc::Registers r;
  // AH=01h peeks, clearing the zero flag and leaving the key queued; AH=00h reads and removes it.
  r.ax = 0x0100;
  pc::Interrupt(0x16, r);
  EXPECT_FALSE(r.zeroFlag);
  EXPECT_EQ(r.ax, 0x1E61);
  r.ax = 0x0000;
  pc::Interrupt(0x16, r);
  EXPECT_EQ(r.ax, 0x1E61);
  r.ax = 0x0000;
  pc::Interrupt(0x16, r);
  EXPECT_EQ(r.ax, 0x3062);
  r.ax = 0x0100;
  pc::Interrupt(0x16, r);
  EXPECT_TRUE(r.zeroFlag);
}

}  // namespace
