/*
 * Checks HitRegion, which holds a rectangle given to SetRegion as left, top, right, bottom and
 * answers TestPoint with 1 or 0. Each answer is stored in Inside, and the answer before it moves
 * to WasInside. The tests cover inclusive edges, signed comparisons, reversed bounds, the default
 * state, and SetRegion leaving the stored results alone.
 */
#include "input/hit_region.h"

#include <gtest/gtest.h>

namespace {

TEST(HitRegion, InclusiveBoundsDecideInside) {
  HitRegion region;
  region.SetRegion(10, 20, 30, 40);
  // clang-format off
  struct Case {
    int32_t column, row;
    uint8_t inside;
  } cases[] = {
      {10, 20, 1}, {30, 40, 1}, {20, 30, 1}, {30, 20, 1}, {10, 40, 1},
      {9, 20, 0},  {31, 40, 0}, {10, 19, 0}, {30, 41, 0}, {-20, -30, 0}, {INT32_MIN, INT32_MAX, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // TestPoint's return value and Inside must agree after every call.
    EXPECT_EQ(region.TestPoint(c.column, c.row), c.inside) << c.column << "," << c.row;
    EXPECT_EQ(region.Inside, c.inside);
  }
}

TEST(HitRegion, ComparesSignedAndReversedBoundsHoldNothing) {
  HitRegion region;
  region.SetRegion(-5, -5, -1, -1);
  EXPECT_EQ(region.TestPoint(-3, -1), 1);
  EXPECT_EQ(region.TestPoint(0, -3), 0);

  // Each set has left past right or top past bottom, and {1, 1, 0, 0} has both, so no point in the
  // grid from -1 to 45 is inside.
  const int32_t reversed[][4] = {{30, 20, 10, 40}, {10, 40, 30, 20}, {1, 1, 0, 0}};
  for (const auto& r : reversed) {
    region.SetRegion(r[0], r[1], r[2], r[3]);
    for (int32_t x = -1; x <= 45; ++x) {
      for (int32_t y = -1; y <= 45; ++y) ASSERT_EQ(region.TestPoint(x, y), 0) << x << "," << y;
    }
  }
}

TEST(HitRegion, ANewRegionHoldsOnlyTheOrigin) {
  HitRegion region;
  EXPECT_EQ(region.Left, 0);
  EXPECT_EQ(region.Top, 0);
  EXPECT_EQ(region.Right, 0);
  EXPECT_EQ(region.Bottom, 0);
  EXPECT_EQ(region.Inside, 0);
  EXPECT_EQ(region.WasInside, 0);
  // With all four bounds at 0 the region is one pixel, because the edges are inclusive.
  EXPECT_EQ(region.TestPoint(0, 0), 1);
  const int32_t around[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}};
  for (const auto& p : around) EXPECT_EQ(region.TestPoint(p[0], p[1]), 0);
}

TEST(HitRegion, KeepsTheLatestResultAndTheOneBefore) {
  HitRegion region;
  region.SetRegion(10, 20, 30, 40);
  struct Step {
    int32_t column, row;
    uint8_t inside, wasInside;
  } steps[] = {{0, 0, 0, 0}, {15, 25, 1, 0}, {15, 25, 1, 1}, {50, 25, 0, 1}, {50, 26, 0, 0}};
  for (const Step& s : steps) {
    region.TestPoint(s.column, s.row);
    EXPECT_EQ(region.Inside, s.inside) << s.column << "," << s.row;
    EXPECT_EQ(region.WasInside, s.wasInside) << s.column << "," << s.row;
  }
}

TEST(HitRegion, SetRegionLeavesTheResults) {
  HitRegion region;
  region.SetRegion(0, 0, 9, 9);
  region.TestPoint(5, 5);
  region.TestPoint(5, 5);
  // After two hits, moving the region keeps both flags at 1 until the next TestPoint.
  region.SetRegion(100, 100, 200, 200);
  EXPECT_EQ(region.Inside, 1);
  EXPECT_EQ(region.WasInside, 1);
  EXPECT_EQ(region.TestPoint(5, 5), 0);
  EXPECT_EQ(region.WasInside, 1);
}

}  // namespace
