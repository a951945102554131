/*
 * Checks the radial lookup tables against known small tables and against their formulas rewritten
 * pixel by pixel. A depth table holds 256 over the distance from the centre, or 255 within a
 * threshold, plus an offset, all modulo 256; its inverted form is 255 minus that. An angle table
 * holds the arctangent around the centre in units of the shortened pi over 128. The tests fill
 * each buffer with a marker byte first, so every byte outside the written window must still hold
 * it afterwards.
 */
#include "effects/radial_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Every byte starts as 0xEE, so any byte a table call skipped still shows it.
std::vector<uint8_t> Table(int xmax, int ymax) {
  return std::vector<uint8_t>(static_cast<size_t>((xmax + 1) * (ymax + 1)), 0xEE);
}

TEST(AngleUnit, IsTheShortenedPiOver128) {
  EXPECT_EQ(AngleUnit, 0.0245436921875);
  EXPECT_EQ(AngleUnit, 3.1415926 / 128);
}

TEST(AngleOf, MapsArctangentToAngleUnits) {
  EXPECT_EQ(AngleOf(0.0), 0.0);
  // pi/4 divided by 3.1415926/128 is 32 times pi/3.1415926, which is just over 32.
  EXPECT_NEAR(AngleOf(1.0), 32.00000054, 1e-7);
  EXPECT_NEAR(AngleOf(INFINITY), 64.0000011, 1e-7);
  EXPECT_NEAR(AngleOf(-INFINITY), -64.0000011, 1e-7);
  EXPECT_GT(AngleOf(INFINITY), 64.0);  // the shortened constant makes a quarter turn long
}

struct Expected {
  const char* name;
  int xmax;
  std::vector<uint8_t> rows;
};

TEST(AngleTable, GivesTheKnownSmallTables) {
  // In the 3 x 3 table the top-right pixel has dx -1 and dy 1, so -32.0000005 + 64 truncates to
  // 31. The top-left pixel gets 32.0000005 + 64, which truncates to 96, so the two diagonals are
  // not mirror images.
  const Expected cases[] = {
      // Centre row: +inf left (128), -inf right (0), 0/0 at the centre (0).
      {"3 x 3", 2, {96, 64, 31, 128, 0, 0, 159, 192, 224}},
      // Asymmetric diagonals from the shortened constant and truncation.
      {"4 x 4", 3, {96, 77, 50, 31, 114, 96, 31, 13, 141, 159, 224, 242, 159, 178, 205, 224}},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = Table(c.xmax, c.xmax);
    // Base 0 and a window starting at 0,0 fill the whole table.
    AngleTable(table.data(), 0, 0, 0, c.xmax, c.xmax);
    EXPECT_EQ(table, c.rows);
  }
}

struct DepthCase {
  const char* name;
  int xmax, scale, add;
  double threshold;
  bool inverted;
  std::vector<uint8_t> rows;
};

TEST(DepthTable, GivesTheKnownSmallTables) {
  // With scale 2, add 10 and threshold 0.5, the centre and its neighbours at distance 0.5 are not
  // past the threshold. They take 255 + 10, which wraps to 9. Pixels at distance 1 take 256 + 10,
  // which wraps to 10.
  const DepthCase cases[] = {
      // Centre at distance 0 takes 255; distance 1 gives 256, which wraps to 0.
      {"3 x 3 threshold 0", 2, 1, 0, 0.0, false, {181, 0, 181, 0, 255, 0, 181, 0, 181}},
      {"5 x 5 threshold 1", 4, 1, 0, 1.0, false, {90,  114, 128, 114, 90,  114, 181, 255, 181,
                                                  114, 128, 255, 255, 255, 128, 114, 181, 255,
                                                  181, 114, 90,  114, 128, 114, 90}},
      {"5 x 5 scale 2 add 10", 4, 2, 10, 0.5, false, {191, 238, 10,  238, 191, 238, 116, 9,   116,
                                                      238, 10,  9,   9,   9,   10,  238, 116, 9,
                                                      116, 238, 191, 238, 10,  238, 191}},
      // Only the low bytes of scale and add count.
      {"5 x 5 scale 0x102 add 0x30A", 4, 0x102, 0x30A, 0.5, false, {191, 238, 10,  238, 191, 238, 116,
                                                                    9,   116, 238, 10,  9,   9,   9,
                                                                    10,  238, 116, 9,   116, 238, 191,
                                                                    238, 10,  238, 191}},
      {"5 x 5 inverted", 4, 2, 10, 0.5, true, {64,  17,  245, 17,  64,  17,  139, 246, 139,
                                               17,  245, 246, 246, 246, 245, 17,  139, 246,
                                               139, 17,  64,  17,  245, 17,  64}},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = Table(c.xmax, c.xmax);
    if (c.inverted) {
      DepthTableInverted(table.data(), 0, 0, 0, c.xmax, c.xmax, c.scale, c.add, c.threshold);
    } else {
      DepthTable(table.data(), 0, 0, 0, c.xmax, c.xmax, c.scale, c.add, c.threshold);
    }
    EXPECT_EQ(table, c.rows);
  }
}

// The formulas written out once more, pixel by pixel, straight from their
// definition, for whole tables of odd and even sizes. The scale is a power of two
// so that dividing by it is exact.
uint8_t ExpectedDepth(int x, int y, int xmax, int ymax, int scale, int add, double threshold) {
  // The centre sits at xmax/2, so an even xmax puts it on a pixel and an odd one puts it between
  // two pixels.
  const double fx = (xmax / 2.0 - x) / scale;
  const double fy = (ymax / 2.0 - y) / scale;
  const double d = std::sqrt(fx * fx + fy * fy);
  long long v = 255;
  // The cast truncates toward zero, and only the low byte is kept.
  if (d > threshold) v = static_cast<long long>(256.0 / d) & 0xFF;
  return static_cast<uint8_t>((v + add) & 0xFF);
}

uint8_t ExpectedAngle(int x, int y, int xmax, int ymax) {
  const double dx = xmax / 2.0 - x;
  const double dy = ymax / 2.0 - y;
  // On the centre row, pixels left of the centre (dx positive) get 128, while the centre and the
  // right side get 0.
  if (dy == 0) return dx > 0 ? 128 : 0;
  // Below the centre dy is negative and the offset is 192; above it the offset is 64.
  const double a = std::atan(dx / dy) / (3.1415926 / 128) + (dy < 0 ? 192 : 64);
  return static_cast<uint8_t>(static_cast<long long>(a) & 0xFF);
}

TEST(RadialTables, MatchTheFormulasOverWholeTablesAndWindows) {
  // base is the index of the table's top-left byte, and (x0, y0) is the window's first pixel. The
  // last shape's window is just the bottom-right pixel.
  struct Shape {
    int xmax, ymax, x0, y0, base;
  } shapes[] = {{319, 199, 0, 0, 0}, {64, 33, 0, 0, 5}, {41, 50, 7, 9, 3}, {10, 10, 10, 10, 0}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(testing::Message() << s.xmax << "x" << s.ymax << " from " << s.x0 << "," << s.y0);
    const int width = s.xmax + 1;
    // The 16 spare bytes after the table catch any write past its end.
    const size_t size = static_cast<size_t>(s.base + width * (s.ymax + 1) + 16);
    std::vector<uint8_t> depth(size, 0xEE), inverted(size, 0xEE), angle(size, 0xEE);
    DepthTable(depth.data(), s.base, s.x0, s.y0, s.xmax, s.ymax, 4, 17, 1.5);
    DepthTableInverted(inverted.data(), s.base, s.x0, s.y0, s.xmax, s.ymax, 4, 17, 1.5);
    AngleTable(angle.data(), s.base, s.x0, s.y0, s.xmax, s.ymax);
    for (size_t i = 0; i < size; ++i) {
      const long long rel = static_cast<long long>(i) - s.base;
      const int x = static_cast<int>(rel % width);
      const int y = static_cast<int>(rel / width);
      // The modulo already keeps x below width, so only the base, the window's top and left edges,
      // and the last row need testing.
      const bool filled = rel >= 0 && y >= s.y0 && y <= s.ymax && x >= s.x0;
      if (!filled) {
        ASSERT_EQ(depth[i], 0xEE) << i;
        ASSERT_EQ(inverted[i], 0xEE) << i;
        ASSERT_EQ(angle[i], 0xEE) << i;
        continue;
      }
      const uint8_t d = ExpectedDepth(x, y, s.xmax, s.ymax, 4, 17, 1.5);
      ASSERT_EQ(depth[i], d) << x << "," << y;
      ASSERT_EQ(inverted[i], 255 - d) << x << "," << y;
      ASSERT_EQ(angle[i], ExpectedAngle(x, y, s.xmax, s.ymax)) << x << "," << y;
    }
  }
}

TEST(RadialTables, AWindowStartingPastTheEndWritesNothing) {
  // Each window has x0 or y0 past the maximum of 4.
  const int windows[][2] = {{0, 5}, {5, 0}, {9, 9}};  // (x0, y0) with xmax = ymax = 4
  for (const auto& w : windows) {
    auto depth = Table(4, 4);
    auto inverted = Table(4, 4);
    auto angle = Table(4, 4);
    DepthTable(depth.data(), 0, w[0], w[1], 4, 4, 1, 0, 0.0);
    DepthTableInverted(inverted.data(), 0, w[0], w[1], 4, 4, 1, 0, 0.0);
    AngleTable(angle.data(), 0, w[0], w[1], 4, 4);
    EXPECT_EQ(depth, Table(4, 4));
    EXPECT_EQ(inverted, Table(4, 4));
    EXPECT_EQ(angle, Table(4, 4));
  }
}

TEST(AngleTable, RunsAnticlockwiseFromTheRight) {
  auto table = Table(100, 100);
  AngleTable(table.data(), 0, 0, 0, 100, 100);
  auto at = [&](int x, int y) { return table[y * 101 + x]; };
  EXPECT_EQ(at(100, 50), 0);    // right
  EXPECT_EQ(at(50, 0), 64);     // straight above
  EXPECT_EQ(at(0, 50), 128);    // left
  EXPECT_EQ(at(50, 100), 192);  // straight below
  // At (100, 51) dy is -1 and dx is -50. atan(50) over the unit is about 63.19, and adding 192
  // gives 255, one short of wrapping to 0.
  EXPECT_EQ(at(100, 51), 255);  // just below the right-hand horizontal: the seam
}

}  // namespace
