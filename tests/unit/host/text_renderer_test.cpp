// The text screen drawn as pixels: checked against a plain per-pixel reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/sdl/text_choice.h"
#include "host/sdl/text_renderer.h"

namespace {

using host::TextRenderer;

// Per pixel, straight from the rules: which cell, which glyph row and column, the
// ninth column, the blink and the cursor.
std::vector<uint32_t> Reference(const host::TextGlyphs& glyphs, const pc::TextScreen& s, bool blinkOn,
                                bool cursorOn) {
  // A 16-entry palette: the 4-bit foreground indexes all of it, the 3-bit background only the
  // first eight.
  static const uint32_t rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  // 720x400 is 80 columns of 9 pixels by 25 rows of 16, matching the x / 9 and y / 16 split below.
  std::vector<uint32_t> out(720 * 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 720; ++x) {
      const int row = y / 16, column = x / 9, line = y % 16, dot = x % 9;
      const uint16_t cell = s.cells[row][column];
      // The background takes only three bits because bit 15 is the blink flag.
      const int ch = cell & 0xFF, fg = (cell >> 8) & 15, bg = (cell >> 12) & 7;
      const bool blinking = cell & 0x8000;
      bool ink;
      // The glyph rows hold eight dots, most significant bit leftmost. The ninth dot repeats the
      // eighth only for characters 0xC0 to 0xDF; every other character leaves it as background.
      if (dot < 8)
        ink = glyphs.rows[ch][line] >> (7 - dot) & 1;
      else
        ink = ch >= 0xC0 && ch <= 0xDF && (glyphs.rows[ch][line] & 1);
      // In the off phase a blinking cell shows only its background.
      if (blinking && !blinkOn) ink = false;
      // The cursor is checked after the blink, so its two lines, 13 and 14, are drawn in the
      // foreground colour even over a cell whose ink the blink has hidden.
      if (cursorOn && s.cursorVisible && row == s.cursorRow && column == s.cursorColumn &&
          (line == 13 || line == 14))
        ink = true;
      out[y * 720 + x] = 0xFF000000u | rgb[ink ? fg : bg];
    }
  return out;
}

class TextRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("PIM_FONT");
    std::string error;
    ASSERT_TRUE(host::LoadTextGlyphs(&glyphs_, &error)) << error;
    // Every character in every colour pair, a few of them blinking.
    for (int r = 0; r < pc::kTextRows; ++r)
      for (int c = 0; c < pc::kTextColumns; ++c) {
        const int i = r * pc::kTextColumns + c;
        // The low byte steps through the characters and the high byte through the attributes. For
        // example, i 37 gives character 37 and attribute (259 & 0xFF) = 3. An attribute with bit 7
        // set blinks.
        screen_.cells[r][c] = static_cast<uint16_t>(((i * 7) & 0xFF) << 8 | (i & 0xFF));
      }
    // The cursor sits in a visible cell, so its phase changes real pixels.
    screen_.cursorRow = 12;
    screen_.cursorColumn = 40;
    screen_.cursorVisible = true;
  }
  host::TextGlyphs glyphs_;
  pc::TextScreen screen_;
};

TEST_F(TextRendererTest, EveryPixelInEachBlinkAndCursorPhase) {
  TextRenderer renderer(glyphs_);
  // The buffer is prefilled with a value the renderer must overwrite. The four phases are then
  // drawn one after another into the same buffer, so the later draws are checked against a full
  // reference too.
  std::vector<uint32_t> pixels(720 * 400, 0x12345678);
  for (bool blink : {true, false})
    for (bool cursor : {true, false}) {
      renderer.Draw(screen_, blink, cursor, pixels.data(), 720);
      const auto expected = Reference(glyphs_, screen_, blink, cursor);
      int wrong = 0;
      for (size_t i = 0; i < pixels.size(); ++i) wrong += pixels[i] != expected[i];
      EXPECT_EQ(wrong, 0) << "blink " << blink << " cursor " << cursor;
    }
}

TEST_F(TextRendererTest, OnlyChangedCellsAreDrawnAgain) {
  TextRenderer renderer(glyphs_);
  std::vector<uint32_t> pixels(720 * 400);
  const host::DirtyRect full = renderer.Draw(screen_, true, true, pixels.data(), 720);
  EXPECT_EQ(full.w, 720);
  EXPECT_EQ(full.h, 400);
  // Nothing has changed since the last draw, so the rectangle is empty.
  EXPECT_TRUE(renderer.Draw(screen_, true, true, pixels.data(), 720).Empty());

  // One cell: only its 9x16 pixels, and they come out right.
  screen_.cells[3][5] = 0x1E41;
  std::vector<uint32_t> before = pixels;
  host::DirtyRect r = renderer.Draw(screen_, true, true, pixels.data(), 720);
  // Cell [3][5] starts at 5 * 9 = 45 across and 3 * 16 = 48 down.
  EXPECT_EQ(r.x, 45);
  EXPECT_EQ(r.y, 48);
  EXPECT_EQ(r.w, 9);
  EXPECT_EQ(r.h, 16);
  EXPECT_EQ(pixels, Reference(glyphs_, screen_, true, true));
  int changedOutside = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 720; ++x)
      if ((y / 16 != 3 || x / 9 != 5) && pixels[y * 720 + x] != before[y * 720 + x]) ++changedOutside;
  EXPECT_EQ(changedOutside, 0);

  // The cursor's phase touches only the cursor's cell.
  r = renderer.Draw(screen_, true, false, pixels.data(), 720);
  EXPECT_EQ(r.x, 40 * 9);
  EXPECT_EQ(r.y, 12 * 16);
  EXPECT_EQ(r.w * r.h, 9 * 16);

  // A moved cursor: its old and its new cell.
  screen_.cursorRow = 13;
  // The last draw had the cursor phase off, so row 12 already shows no cursor, and only the new
  // cell, 16 pixels high, is expected.
  r = renderer.Draw(screen_, true, true, pixels.data(), 720);
  EXPECT_EQ(r.h, 16);
  EXPECT_EQ(pixels, Reference(glyphs_, screen_, true, true));

  // After Invalidate the next draw covers the whole width again.
  renderer.Invalidate();
  EXPECT_EQ(renderer.Draw(screen_, true, true, pixels.data(), 720).w, 720);
}

TEST(TextPhaseTest, CursorEveryEightFramesCharactersEverySixteen) {
  // The period is truncated to whole nanoseconds, about 14.27 ms, and each probe is taken at the
  // start of frame n.
  constexpr int64_t frame = 1'000'000'000'000 / 70086;  // ns, 70.086 Hz
  // Frames 0 to 7 are on, 8 to 15 off and 16 onward on again. Character blink uses halves of 16
  // frames: frames 0 to 15 on, 16 to 31 off, 32 on.
  EXPECT_TRUE(TextRenderer::CursorPhaseOn(frame * 7));
  EXPECT_FALSE(TextRenderer::CursorPhaseOn(frame * 9));
  EXPECT_TRUE(TextRenderer::CursorPhaseOn(frame * 17));
  EXPECT_TRUE(TextRenderer::BlinkPhaseOn(frame * 15));
  EXPECT_FALSE(TextRenderer::BlinkPhaseOn(frame * 17));
  EXPECT_TRUE(TextRenderer::BlinkPhaseOn(frame * 33));
}

TEST(TextChoiceTest, EnvironmentOverridesTheTerminalCheck) {
  // A null value means PIM_TEXT is unset. The place is checked only when the call is expected to
  // succeed.
  struct Case {
    const char* value;
    bool ok;
    host::TextPlace place;
  };
  // Tests run with standard input not a terminal: unset means the window.
  const Case cases[] = {{"window", true, host::TextPlace::kWindow},
                        {"terminal", true, host::TextPlace::kTerminal},
                        {nullptr, true, host::TextPlace::kWindow},
                        {"screen", false, host::TextPlace::kWindow}};
  for (const Case& c : cases) {
    if (c.value)
      setenv("PIM_TEXT", c.value, 1);
    else
      unsetenv("PIM_TEXT");
    host::TextChoice choice;
    std::string error;
    EXPECT_EQ(host::ChooseTextPlace(&choice, &error), c.ok) << (c.value ? c.value : "unset");
    if (c.ok) {
      EXPECT_EQ(choice.place, c.place) << (c.value ? c.value : "unset");
    } else {
      // A rejected value must appear in the error as it was given.
      EXPECT_NE(error.find("PIM_TEXT=screen"), std::string::npos);
    }
  }
  // Cleared again so later tests do not see the last value.
  unsetenv("PIM_TEXT");
}

}  // namespace
