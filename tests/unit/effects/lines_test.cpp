/*
 * Tests the line routines by the set of pixels they change. AddLine320 and AddLine640 add the low
 * byte of an increment to each pixel and hold at 255. MapLine320 replaces each pixel with a table
 * entry chosen by its old value and that held sum. A 320-wide screen with guard bytes on both
 * sides catches writes outside the 64000 bytes. The 320-wide routines step on linear offsets, so
 * columns past the edge wrap to the next row, and offsets outside the screen are skipped.
 */
#include "effects/lines.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

using Pixel = std::pair<int, int>;  // (x, y)

// A 320 x 200 screen with guard bytes on both sides, to catch writes outside it.
struct Screen320 {
  static constexpr int kGuard = 4096;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(64000 + 2 * kGuard, 0);
  uint8_t* pixels() { return bytes.data() + kGuard; }
  uint8_t at(int x, int y) { return pixels()[y * 320 + x]; }
  bool GuardsUntouched() const {
    for (int i = 0; i < kGuard; ++i) {
      // A nonzero guard byte means a plot landed just outside the screen.
      if (bytes[i] != 0 || bytes[bytes.size() - 1 - i] != 0) return false;
    }
    return true;
  }
};

// Sets compare regardless of drawing order and show any extra or missing pixel.
std::set<Pixel> NonZero(const uint8_t* buffer, int width, int height) {
  std::set<Pixel> out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (buffer[y * width + x] != 0) out.insert({x, y});
    }
  }
  return out;
}

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  std::set<Pixel> pixels;
};

// Each expected set holds both endpoints and one pixel per step along the longer axis, so the
// 11-pixel lines span 10 steps; the backward cases fix which in-between pixels are chosen when
// drawing starts at the far end.
const std::vector<LineCase>& LineCases() {
  // clang-format off
  static const std::vector<LineCase> cases = {
      {"single point", 3, 3, 3, 3, {{3, 3}}},
      {"x-major", 0, 0, 10, 5,
       {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}, {7, 4}, {8, 4}, {9, 5}, {10, 5}}},
      {"y-major", 0, 0, 5, 10,
       {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {3, 5}, {3, 6}, {4, 7}, {4, 8}, {5, 9}, {5, 10}}},
      {"diagonal", 0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"backwards x-major", 4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {"backwards y-major", 12, 20, 10, 15,
       {{12, 20}, {11, 19}, {11, 18}, {10, 17}, {10, 16}, {10, 15}}},
      {"horizontal", 7, 9, 2, 9, {{2, 9}, {3, 9}, {4, 9}, {5, 9}, {6, 9}, {7, 9}}},
  };
  // clang-format on
  return cases;
}

TEST(AddLine320, PlotsTheExpectedPixelsOnce) {
  for (const LineCase& c : LineCases()) {
    SCOPED_TRACE(c.name);
    Screen320 screen;
    AddLine320(c.x1, c.y1, c.x2, c.y2, 1, screen.pixels());
    EXPECT_EQ(NonZero(screen.pixels(), 320, 200), c.pixels);
    // A value of exactly 1 in each pixel shows none was plotted twice, since plots add.
    for (const Pixel& p : c.pixels) EXPECT_EQ(screen.at(p.first, p.second), 1);
  }
}

TEST(AddLine640, PlotsTheSamePixelsOnAWideBuffer) {
  for (const LineCase& c : LineCases()) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> screen(640 * 480, 0);
    // Moved to (600, 400), so the lines lie near the far corner of the 640 x 480 buffer, where a
    // wrong row length would put pixels outside the expected set.
    AddLine640(c.x1 + 600, c.y1 + 400, c.x2 + 600, c.y2 + 400, 1, screen.data());
    std::set<Pixel> shifted;
    for (const Pixel& p : c.pixels) shifted.insert({p.first + 600, p.second + 400});
    EXPECT_EQ(NonZero(screen.data(), 640, 480), shifted);
  }
}

TEST(MapLine320, WithAnIdentityTableDrawsWhatAddLineDraws) {
  // Entry [r][s] is s, so mapping returns the held sum, the same value adding gives.
  std::vector<uint8_t> identity(65536);
  for (int r = 0; r < 256; ++r) {
    for (int s = 0; s < 256; ++s) identity[r * 256 + s] = static_cast<uint8_t>(s);
  }
  Screen320 added;
  Screen320 mapped;
  // Varied starting bytes make the sum hold at 255 at some pixels and not at others, and the
  // comparison covers the guard bytes too.
  for (int i = 0; i < 64000; ++i) added.pixels()[i] = mapped.pixels()[i] = (i * 37) & 0xFF;
  const int lines[][4] = {
      {0, 0, 319, 199}, {319, 0, 0, 199}, {-20, 50, 340, 60}, {160, -30, 170, 230}, {5, 5, 5, 5}};
  for (const auto& l : lines) {
    AddLine320(l[0], l[1], l[2], l[3], 0x5A, added.pixels());
    MapLine320(l[0], l[1], l[2], l[3], 0x5A, mapped.pixels(), identity.data());
  }
  EXPECT_EQ(added.bytes, mapped.bytes);
}

TEST(AddLine, AddsTheLowByteOfTheIncrementAndSaturates) {
  // clang-format off
  struct Case {
    uint8_t old;
    int increment;
    uint8_t result;
  } cases[] = {
      {0, 0x1C8, 200}, {100, 200, 255}, {50, 0x1C8, 250}, {55, 200, 255}, {54, 200, 254},
      {255, 1, 255},   {7, 0x100, 7},   {0, -1, 255},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Only the low byte counts: 0x1C8 adds 200, 0x100 adds 0 and -1 adds 255; 100 + 200 and 55 +
    // 200 hold at 255, while 54 + 200 = 254 fits.
    SCOPED_TRACE(c.increment);
    Screen320 small;
    small.pixels()[3 * 320 + 3] = c.old;
    AddLine320(3, 3, 3, 3, c.increment, small.pixels());
    EXPECT_EQ(small.at(3, 3), c.result);
    std::vector<uint8_t> wide(640 * 480, 0);
    wide[3 * 640 + 3] = c.old;
    AddLine640(3, 3, 3, 3, c.increment, wide.data());
    EXPECT_EQ(wide[3 * 640 + 3], c.result);
  }
}

TEST(AddLine320, RepeatedAndCrossingStrokesAddUp) {
  Screen320 screen;
  // Plots add up across calls: (0, 0) is on both repeated strokes, and (10, 0) only on the
  // crossing one.
  AddLine320(0, 0, 10, 10, 30, screen.pixels());
  AddLine320(0, 0, 10, 10, 30, screen.pixels());
  AddLine320(10, 0, 0, 10, 30, screen.pixels());
  EXPECT_EQ(screen.at(0, 0), 60);
  EXPECT_EQ(screen.at(5, 5), 90);  // on all three strokes
  EXPECT_EQ(screen.at(10, 0), 30);
}

TEST(MapLine320, LooksUpOldValueRowAndSaturatedSumColumn) {
  std::vector<uint8_t> table(65536);
  // An irregular table, so a swapped row and column would pick a different entry.
  for (int i = 0; i < 65536; ++i) table[i] = static_cast<uint8_t>(i * 131 + (i >> 8) * 7);
  Screen320 screen;
  screen.pixels()[0] = 100;  // 100 + 200 saturates: column 255
  screen.pixels()[1] = 20;   // column 220
  MapLine320(0, 0, 1, 0, 200, screen.pixels(), table.data());
  EXPECT_EQ(screen.at(0, 0), table[100 * 256 + 255]);
  EXPECT_EQ(screen.at(1, 0), table[20 * 256 + 220]);
}

// The 320-wide variants step on linear offsets and skip only plots outside the
// 64000 bytes; a line leaving a row continues on the next.
TEST(Line320, SkipsOffsetsOutsideTheScreenAndWrapsRows) {
  // clang-format off
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
    std::set<Pixel> pixels;
  } cases[] = {
      {"negative offsets skipped", -5, 0, 5, 0,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
      {"past the row end", 315, 10, 325, 10,
       {{315, 10}, {316, 10}, {317, 10}, {318, 10}, {319, 10}, {0, 11}, {1, 11}, {2, 11},
        {3, 11}, {4, 11}, {5, 11}}},
      {"below the screen", 0, 199, 0, 205, {{0, 199}}},
      {"above the screen", 2, -50, 2, 1, {{2, 0}, {2, 1}}},
      {"far outside", -100000, -100000, 100000, -99000, {}},
  };
  // clang-format on
  std::vector<uint8_t> table(65536);
  // Entry [r][s] is s, so MapLine320 must change exactly the pixels AddLine320 does.
  for (int r = 0; r < 256; ++r) {
    for (int s = 0; s < 256; ++s) table[r * 256 + s] = static_cast<uint8_t>(s);
  }
  // Row 0 from x -5 keeps only offsets 0 to 5; columns 320 to 325 of row 10 are offsets in row 11;
  // the downward line keeps only y 199; and the far line has no offset inside the screen.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen320 added;
    AddLine320(c.x1, c.y1, c.x2, c.y2, 1, added.pixels());
    EXPECT_EQ(NonZero(added.pixels(), 320, 200), c.pixels);
    // Untouched guards show that nothing was written just outside the screen.
    EXPECT_TRUE(added.GuardsUntouched());
    Screen320 mapped;
    MapLine320(c.x1, c.y1, c.x2, c.y2, 1, mapped.pixels(), table.data());
    EXPECT_EQ(NonZero(mapped.pixels(), 320, 200), c.pixels);
    EXPECT_TRUE(mapped.GuardsUntouched());
  }
}

}  // namespace
