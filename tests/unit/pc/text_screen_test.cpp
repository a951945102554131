// Console output written onto the text screen the way DOS shows it.
#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"
#include "pc/text_screen.h"

namespace {

std::string Row(int r) {
  std::string s;
  for (uint16_t cell : pc::Text().cells[r]) s.push_back(static_cast<char>(cell & 0xFF));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class TeletypeTest : public ::testing::Test {
 protected:
  void SetUp() override { pc::ResetMachine({.virtualTime = true}); }
  void Write(const std::string& s) { pc::WriteTeletype(s.data(), s.size()); }
};

TEST_F(TeletypeTest, LinesControlsAndCursor) {
  struct Case {
    std::string text;
    std::string row0, row1;
    int cursorRow, cursorColumn;
  };
  const Case cases[] = {
      {"User exit!\n", "User exit!", "", 1, 0},
      {"abc\rX", "Xbc", "", 0, 1},
      {"abc\b\bZ", "aZc", "", 0, 2},
      {"\b\bab", "ab", "", 0, 2},       // backspace stops at column 0
      {"a\tb", "a       b", "", 0, 9},  // tab to the next multiple of 8
      {"bell\a!", "bell!", "", 0, 5},
      {"Str\xf6m\n[L\xe4s]", "Str\xf6m", "[L\xe4s]", 1, 5},  // bytes as they are
      {std::string(85, 'x'), std::string(80, 'x'), "xxxxx", 1, 5},
  };
  for (const Case& c : cases) {
    pc::ClearText(0x07);
    const uint32_t before = pc::TextChanges();
    Write(c.text);
    EXPECT_EQ(Row(0), c.row0) << c.text;
    EXPECT_EQ(Row(1), c.row1) << c.text;
    EXPECT_EQ(pc::Text().cursorRow, c.cursorRow) << c.text;
    EXPECT_EQ(pc::Text().cursorColumn, c.cursorColumn) << c.text;
    EXPECT_NE(pc::TextChanges(), before);
  }
}

TEST_F(TeletypeTest, ScrollsAtTheBottomAndKeepsCellAttributes) {
  pc::ClearText(0x1F);
  for (int i = 0; i < pc::kTextRows; ++i) Write("line " + std::to_string(i) + "\n");
  // 25 lines and a line feed: the first line went off the top.
  EXPECT_EQ(Row(0), "line 1");
  EXPECT_EQ(Row(23), "line 24");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(pc::Text().cursorRow, 24);
  EXPECT_EQ(pc::Text().cells[0][0] >> 8, 0x1F);   // characters keep their cell's colours
  EXPECT_EQ(pc::Text().cells[24][0] >> 8, 0x07);  // the new line is plain grey on black
}

// A byte is a character whatever its top bit: the cell keeps its colours.
TEST_F(TeletypeTest, BytesFrom80hKeepTheCellsAttribute) {
  pc::ClearText(0x1F);
  const uint8_t bytes[] = {0x80, 0xB3, 0xF6, 0xFF};
  pc::WriteTeletype(reinterpret_cast<const char*>(bytes), sizeof bytes);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(pc::Text().cells[0][c], 0x1F00 | bytes[c]) << c;
}

}  // namespace
