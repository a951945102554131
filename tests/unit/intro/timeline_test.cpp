/*
 * Drives TimelineStep one frame at a time by setting the music position and row, then checks which
 * of six picture rectangles have reached the back buffer, along with the RevealStep, GlitchOn and
 * IntroDone state. The fixture fills the picture with pixels that are never 0 and clears the back
 * buffer, so a copied rectangle, an untouched one and a mixed one can be told apart. The
 * random-number tests replay the generator to prove how many values DrawStreak and GlitchStep
 * consume and where their streaks land. They also check each fast streak path against the
 * one-pixel loop.
 */
#include "intro/timeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "intro/globals.h"
#include "music/music.h"
#include "pc/machine.h"
#include "unit/intro/streak_check.h"

namespace {

// Row stride of the 640x480 buffers: pixel (x, y) sits at y * 640 + x, and 307200 bytes is one
// whole screen.
constexpr int kW = 640;

// Which of the six rectangles hold the picture in the back buffer (1 = all of it,
// 0 = all colour 0, -1 = mixed).
int Shown(int copy) {
  struct Rect {
    int top, bottom, left, right;
  };
  // Bounds are inclusive: a full-width band over rows 88..183, then five blocks sharing rows
  // 184..301.
  static const Rect kRects[6] = {{88, 183, 0, 639},    {184, 301, 0, 111},   {184, 301, 112, 169},
                                 {184, 301, 170, 234}, {184, 301, 235, 313}, {184, 301, 321, 400}};
  // The copy number is 1-based, so only 1..6 are valid.
  const Rect& r = kRects[copy - 1];
  bool all = true, none = true;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      bool same = BackBuffer->MEMData[y * kW + x] == Picture->PCXData[y * kW + x];
      all &= same;
      // Picture pixels are never 0, so no pixel can count toward both all and none.
      none &= BackBuffer->MEMData[y * kW + x] == 0;
    }
  // For example, a rectangle half copied and half still 0 leaves both flags false and gives -1.
  return all ? 1 : none ? 0 : -1;
}

class Timeline : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine({.virtualTime = true});
    ASSERT_TRUE(GlobalsComplete());
    // 100 + i % 100 stays within 100..199.
    for (int i = 0; i < 307200; ++i) Picture->PCXData[i] = uint8_t(100 + i % 100);  // never 0
    std::memset(BackBuffer->MEMData, 0, 307200);
    // i % 64 keeps every palette entry within 0..63.
    for (int i = 0; i < 768; ++i) Picture->PCXPalette[i] = uint8_t(i % 64);
    ScreenPalette->SetPalette(Picture->PCXPalette);
    ScreenPalette->PaletteToRgb();
    ScreenPalette->RgbToHsvAll();
    // Every timeline counter and flag goes back to its start so each test begins before any rule
    // has fired.
    Stage = PreviousStage = RevealStep = 0;
    GlitchOn = false;
    IntroDone = 0;
    // GlitchStepDarkensThePaletteEachFrame relies on this staying 1 while the glitch is off.
    RandomState = 1;
  }
  // Stands in for one frame played at that music position and row.
  static void Frame(uint32_t position, uint32_t row) {
    currentStatus.position = position;
    currentStatus.row = row;
    TimelineStep();
  }
};

TEST_F(Timeline, RevealsFollowPositionsAndRows) {
  Frame(0, 0);
  EXPECT_EQ(Stage, 0);
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(Shown(c), 0);
  Frame(1, 0);
  EXPECT_EQ(Shown(1), 1);
  EXPECT_EQ(Shown(2), 0);
  Frame(2, 0);
  EXPECT_EQ(Shown(2), 1);
  EXPECT_EQ(Shown(3), 0);

  struct Step {
    uint32_t row;
    int revealStep;
    int lastShown;
    bool glitch, done;
  };
  // Rows sit just below and at each threshold. For example, row 6 raises RevealStep to 1 and shows
  // copy 3, row 30 turns the glitch on, and row 62 ends the intro.
  const Step steps[] = {{5, 0, 2, false, false},  {6, 1, 3, false, false},  {11, 1, 3, false, false},
                        {12, 2, 4, false, false}, {18, 3, 5, false, false}, {24, 4, 6, false, false},
                        {29, 4, 6, false, false}, {30, 4, 6, true, false},  {61, 4, 6, true, false},
                        {62, 4, 6, true, true}};
  for (const Step& s : steps) {
    Frame(2, s.row);
    SCOPED_TRACE(s.row);
    EXPECT_EQ(RevealStep, s.revealStep);
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(Shown(c), c <= s.lastShown ? 1 : 0) << "copy " << c;
    EXPECT_EQ(GlitchOn, s.glitch);
    EXPECT_EQ(IntroDone, s.done ? 1 : 0);
  }
  // Columns 314..320 and 401..639 of the block rows are never copied.
  EXPECT_EQ(BackBuffer->MEMData[200 * kW + 314], 0);
  EXPECT_EQ(BackBuffer->MEMData[200 * kW + 320], 0);
  EXPECT_EQ(BackBuffer->MEMData[200 * kW + 401], 0);
}

TEST_F(Timeline, LateEntryFiresEveryRulePassedInOneFrame) {
  Frame(0, 0);
  // All the rules passed between position 0 and position 2, row 62, must fire within this single
  // step.
  Frame(2, 62);  // straight from position 0, late in the pattern
  EXPECT_EQ(RevealStep, 4);
  EXPECT_TRUE(GlitchOn);
  EXPECT_EQ(IntroDone, 1);
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(Shown(c), 1) << "copy " << c;
}

TEST_F(Timeline, BandFromPosition0To2AppearsOnlyWithTheGlitch) {
  Frame(0, 0);
  Frame(2, 0);
  Frame(2, 24);
  EXPECT_EQ(Shown(1), 0);
  EXPECT_EQ(Shown(6), 1);
  Frame(2, 30);
  EXPECT_EQ(Shown(1), 1);
}

TEST_F(Timeline, ShortPatternEndsAtTheFirstRow62OfALaterPattern) {
  Frame(1, 0);
  // Row 62 is never reached here, so the intro can only end in a later pattern.
  for (uint32_t row = 0; row < 48; ++row) Frame(2, row);  // a 48-row pattern
  EXPECT_TRUE(GlitchOn);
  EXPECT_EQ(IntroDone, 0);
  Frame(3, 0);
  EXPECT_EQ(Stage, 2);
  EXPECT_EQ(RevealStep, 4);
  GlitchStep();  // streaks land on the picture now, nothing restores it
  EXPECT_EQ(Shown(1), -1);
  Frame(3, 30);  // rule 5 restores the picture again
  EXPECT_EQ(Shown(1), 1);
  Frame(3, 61);
  EXPECT_EQ(IntroDone, 0);
  Frame(3, 62);
  EXPECT_EQ(IntroDone, 1);
}

TEST_F(Timeline, ReturnToPosition1RestartsTheBlocks) {
  Frame(1, 0);
  Frame(2, 40);
  ASSERT_TRUE(GlitchOn);
  Frame(1, 0);
  EXPECT_EQ(Stage, 1);
  Frame(2, 0);
  EXPECT_EQ(RevealStep, 0);
  EXPECT_TRUE(GlitchOn);  // never cleared
  Frame(2, 6);
  EXPECT_EQ(RevealStep, 1);
}

TEST(Random, FirstValuesFromState1) {
  RandomState = 1;
  // From state 1, the first step gives 1103527590, and bits 16..30 of that are 16838.
  const int32_t expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
  for (int32_t value : expected) EXPECT_EQ(NextRandom(), value);
}

TEST(Streak, DarkensByTenToFiftyNineAndStopsAtZero) {
  std::vector<uint8_t> pixels(307200);
  uint8_t* row = pixels.data() + 100 * kW;
  // Columns cycle through 0, 10, 60 and 255, so some pixels clamp to 0 and others stay above it.
  for (int x = 0; x < kW; ++x) row[x] = uint8_t(x % 4 == 0 ? 0 : x % 4 == 1 ? 10 : x % 4 == 2 ? 60 : 255);
  std::vector<uint8_t> before = pixels;
  RandomState = 1;
  DrawStreak(pixels.data(), 100, 80);
  for (int x = 0; x < kW; ++x) {
    uint8_t old = before[100 * kW + x], now = row[x];
    if (x < 80) {
      EXPECT_EQ(now, old);
      continue;
    }
    if (old <= 10) {
      EXPECT_EQ(now, 0) << x;
    } else {
      EXPECT_GT(now, 0) << x;
      EXPECT_GE(old - now, 10) << x;
      EXPECT_LE(old - now, 59) << x;
    }
  }
  // One random number per pixel: 560 drawn for columns 80..639.
  uint32_t afterStreak = RandomState;
  RandomState = 1;
  // Matching the state after 560 draws proves exactly one value per pixel.
  for (int i = 0; i < 560; ++i) NextRandom();
  EXPECT_EQ(RandomState, afterStreak);
  // Nothing happens from column 640 on, and no number is drawn.
  DrawStreak(pixels.data(), 100, 640);
  EXPECT_EQ(RandomState, afterStreak);
  // Only the given row changes.
  EXPECT_EQ(std::memcmp(pixels.data(), before.data(), 100 * kW), 0);
}

// Each streak takes its column value first, then its row value, then one value per
// pixel; every pixel of a white buffer that a streak crosses gets darker.
TEST_F(Timeline, GlitchStepDrawsStreaksWhereTheRandomSequencePutsThem) {
  std::memset(BackBuffer->MEMData, 255, 307200);
  GlitchOn = true;
  RandomState = 987654321u;
  std::vector<uint8_t> expected(307200, 255);
  uint32_t state = RandomState;
  auto next = [&state] {
    // Replays the same generator as NextRandom, whose output is bits 16..30 of the state.
    state = state * 1103515245u + 12345u;
    return int((state >> 16) & 0x7FFF);
  };
  for (int streak = 0; streak < 280; ++streak) {
    // The column falls in 80..329 and the row in 10..409.
    const int column = next() % 250 + 80;
    const int row = next() % 400 + 10;
    for (int x = column; x < kW; ++x) {
      // Each pixel loses 10 plus 0..49, clamped at 0.
      const int d = expected[row * kW + x] - 10 - next() % 50;
      expected[row * kW + x] = uint8_t(d > 0 ? d : 0);
    }
  }
  GlitchStep();
  // An equal state shows GlitchStep drew exactly the values these 280 replayed streaks use.
  EXPECT_EQ(RandomState, state);
  int wrong = 0;
  // Only the first five differing pixels are reported.
  for (int i = 0; i < 307200 && wrong < 5; ++i)
    if (BackBuffer->MEMData[i] != expected[i]) {
      ++wrong;
      ADD_FAILURE() << "row " << i / kW << " column " << i % kW << ": " << int(BackBuffer->MEMData[i])
                    << ", expected " << int(expected[i]);
    }
}

// Every fast path this build and processor have gives the one-pixel loop's bytes
// and generator state (streak_check.h); DrawStreak itself takes the fastest.
TEST(Streak, EveryPathMatchesTheOneByOneLoop) {
  const std::vector<StreakPath> paths = StreakPathsHere();
  // The list starts with the reference loop and must hold at least one faster path to compare.
  ASSERT_EQ(paths.front(), StreakPath::kOneByOne);
  ASSERT_GE(paths.size(), 2u);
  for (StreakPath path : paths) {
    if (path != StreakPath::kOneByOne) {
      EXPECT_EQ(StreakPathMismatch(path), "") << StreakPathName(path);
    }
  }
  EXPECT_EQ(FastestStreakPath(), paths.back());
  // DrawStreak's own path against the loop over a whole buffer.
  std::vector<uint8_t> fast(307200, 200), slow(307200, 200);
  RandomState = 7;
  // Starting at column 81 leaves 559 pixels, which is not a whole number of eight-pixel blocks.
  DrawStreak(fast.data(), 300, 81);
  const uint32_t after = RandomState;
  RandomState = 7;
  DarkenSpan(StreakPath::kOneByOne, slow.data() + 300 * kW, 81, kW);
  EXPECT_EQ(after, RandomState);
  EXPECT_EQ(fast, slow);
}

TEST_F(Timeline, GlitchStepDarkensThePaletteEachFrame) {
  // GlitchOn is false after SetUp, so no random value is drawn.
  GlitchStep();  // off: nothing happens
  EXPECT_EQ(RandomState, 1u);
  Frame(2, 30);
  ASSERT_TRUE(GlitchOn);
  // After 25 steps, palette entry 63 must have darkened all the way to black.
  for (int i = 0; i < 25; ++i) GlitchStep();
  EXPECT_LE(ScreenPalette->Variation[63], 0.0);
  uint8_t r = 1, g = 1, b = 1;
  // r, g and b are preset to 1, so a sum of 0 shows RgbToBytes wrote zeros.
  ScreenPalette->RgbToBytes(ScreenPalette->Red[63], ScreenPalette->Green[63], ScreenPalette->Blue[63], r, g,
                            b);
  EXPECT_EQ(r + g + b, 0);
}

}  // namespace
