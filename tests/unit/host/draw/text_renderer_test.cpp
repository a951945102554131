// The text screen drawn as pixels: checked against a plain per-pixel reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "host/choice/text_choice.h"
#include "host/draw/text_renderer.h"
#include "unit/host/draw/text_reference.h"

namespace {

using host::TextRenderer;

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
        screen_.cells[r][c] = static_cast<uint16_t>(((i * 7) & 0xFF) << 8 | (i & 0xFF));
      }
    screen_.cursorRow = 12;
    screen_.cursorColumn = 40;
    screen_.cursorVisible = true;
  }
  host::TextGlyphs glyphs_;
  pc::TextScreen screen_;
};

TEST_F(TextRendererTest, EveryPixelInEachBlinkAndCursorPhase) {
  TextRenderer renderer(glyphs_);
  std::vector<uint32_t> pixels(720 * 400, 0x12345678);
  for (bool blink : {true, false})
    for (bool cursor : {true, false}) {
      renderer.Draw(screen_, blink, cursor, pixels.data(), 720);
      const auto expected = TextReference(glyphs_, screen_, blink, cursor);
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
  EXPECT_TRUE(renderer.Draw(screen_, true, true, pixels.data(), 720).Empty());

  // One cell: only its 9x16 pixels, and they come out right.
  screen_.cells[3][5] = 0x1E41;
  std::vector<uint32_t> before = pixels;
  host::DirtyRect r = renderer.Draw(screen_, true, true, pixels.data(), 720);
  EXPECT_EQ(r.x, 45);
  EXPECT_EQ(r.y, 48);
  EXPECT_EQ(r.w, 9);
  EXPECT_EQ(r.h, 16);
  EXPECT_EQ(pixels, TextReference(glyphs_, screen_, true, true));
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
  r = renderer.Draw(screen_, true, true, pixels.data(), 720);
  EXPECT_EQ(r.h, 16);
  EXPECT_EQ(pixels, TextReference(glyphs_, screen_, true, true));

  renderer.Invalidate();
  EXPECT_EQ(renderer.Draw(screen_, true, true, pixels.data(), 720).w, 720);
}

// Only the line-drawing characters C0h-DFh carry their eighth column into the
// ninth. The system fonts have no ink in the eighth column of BFh or E0h, so a font
// whose every glyph is solid shows the rule at both ends of the range.
TEST(TextRendererNinthColumn, RepeatsTheEighthOnlyForC0hToDFh) {
  host::TextGlyphs solid;
  for (auto& glyph : solid.rows) std::fill(std::begin(glyph), std::end(glyph), uint8_t{0xFF});
  pc::TextScreen screen;
  for (auto& row : screen.cells) std::fill(std::begin(row), std::end(row), uint16_t{0x0720});
  const uint8_t characters[] = {0x00, 0xB3, 0xBF, 0xC0, 0xC4, 0xDF, 0xE0, 0xFF};
  for (size_t i = 0; i < std::size(characters); ++i) screen.cells[0][i] = 0x1E00 | characters[i];
  TextRenderer renderer(solid);
  std::vector<uint32_t> pixels(720 * 400);
  renderer.Draw(screen, true, false, pixels.data(), 720);
  for (size_t i = 0; i < std::size(characters); ++i) {
    const int c = characters[i];
    const uint32_t expected = TextRenderer::kPalette[c >= 0xC0 && c <= 0xDF ? 0x0E : 0x01];
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(pixels[y * 720 + i * 9 + 7], TextRenderer::kPalette[0x0E]) << std::hex << c;
      EXPECT_EQ(pixels[y * 720 + i * 9 + 8], expected) << std::hex << c << " row " << y;
    }
  }
}

// The cursor changes every 8 frames of the 70.086 Hz text mode, blinking
// characters every 16: checked half a frame on each side of every change.
TEST(TextPhaseTest, CursorEveryEightFramesCharactersEverySixteen) {
  constexpr int64_t frame = 1'000'000'000'000 / 70086;  // ns, 70.086 Hz
  auto at = [](double frames) { return static_cast<int64_t>(frames * frame); };
  for (int change = 1; change <= 4; ++change) {
    SCOPED_TRACE(change);
    const bool cursorBefore = change % 2 == 1, blinkBefore = change % 2 == 1;
    EXPECT_EQ(TextRenderer::CursorPhaseOn(at(8 * change - 0.5)), cursorBefore);
    EXPECT_EQ(TextRenderer::CursorPhaseOn(at(8 * change + 0.5)), !cursorBefore);
    EXPECT_EQ(TextRenderer::BlinkPhaseOn(at(16 * change - 0.5)), blinkBefore);
    EXPECT_EQ(TextRenderer::BlinkPhaseOn(at(16 * change + 0.5)), !blinkBefore);
  }
}

TEST(TextChoiceTest, EnvironmentOverridesTheTerminalCheck) {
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
      EXPECT_NE(error.find("PIM_TEXT=screen"), std::string::npos);
    }
  }
  unsetenv("PIM_TEXT");
}

}  // namespace
