/*
 * Feeds raw scan-code bytes through the virtual PC's keyboard and interrupt delivery to the
 * installed handler on vector 9. The handler keeps one KeyState entry per code and a KeysHeld
 * count. SetUp zeroes KeysHeld, and TearDown gives the vector back so later tests get the BIOS
 * keyboard.
 */
#include "input/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/interrupts.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

class KeyTable : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine({.virtualTime = true});
    KeysHeld = 0;
  }
  void TearDown() override { RestoreKeyboard(); }
  static void Send(std::vector<uint8_t> bytes) {
    pc::SendKeyboardBytes(bytes.data(), int(bytes.size()));
    pc::DeliverInterrupts();
  }
};

TEST_F(KeyTable, TracksKeysAndCountsHeldOnes) {
  InstallKeyboard();
  Send({0x01, 0x01, 0x01});  // typematic repeat
  EXPECT_EQ(KeyState[1], 1);
  // Presses of a key that is already down do not raise the count.
  EXPECT_EQ(KeysHeld, 1);
  Send({0x1E, 0x81});
  EXPECT_EQ(KeyState[1], 0);
  EXPECT_EQ(KeyState[0x1E], 1);
  EXPECT_EQ(KeysHeld, 1);
  Send({0x9F});  // release of a key that was never down
  EXPECT_EQ(KeysHeld, 1);
}

TEST_F(KeyTable, PrefixesAndRepliesAreTakenAsReleases) {
  InstallKeyboard();
  Send({0x60, 0x61, 0x7A, 0x7E});
  // These codes have the high bit clear, so each counts as a press.
  EXPECT_EQ(KeysHeld, 4);
  Send({0xE0, 0x1D, 0xE1, 0xFA, 0xFE});  // right Ctrl shares the left one's entry
  // Read as releases, E0, E1, FA and FE clear codes 0x60, 0x61, 0x7A and 0x7E (each byte minus
  // 0x80), which leaves only 0x1D held.
  EXPECT_EQ(KeyState[0x60], 0);
  EXPECT_EQ(KeyState[0x61], 0);
  EXPECT_EQ(KeyState[0x7A], 0);
  EXPECT_EQ(KeyState[0x7E], 0);
  EXPECT_EQ(KeyState[0x1D], 1);
  EXPECT_EQ(KeysHeld, 1);
}

TEST_F(KeyTable, InstallClearsTheTableAndRestoreGivesTheVectorBack) {
  // This entry is set before the install so that the clearing can be seen.
  KeyState[5] = 1;
  pc::InterruptHandler before = pc::GetVector(9);
  InstallKeyboard();
  EXPECT_EQ(KeyState[5], 0);
  EXPECT_EQ(pc::GetVector(9), &KeyboardHandler);
  Send({0x1E});
  RestoreKeyboard();
  EXPECT_EQ(pc::GetVector(9), before);
  EXPECT_EQ(KeyState[0x1E], 1);          // the table keeps its values
  EXPECT_FALSE(pc::BiosKeyAvailable());  // nothing typed meanwhile reached the BIOS
  Send({0x1E});
  EXPECT_TRUE(pc::BiosKeyAvailable());
}

}  // namespace
