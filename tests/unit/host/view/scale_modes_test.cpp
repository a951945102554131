/*
 * Checks ScalePixels and PlacePicture for each ScaleMode against references built pixel by pixel.
 * Whole must be exact with border fill, sharp must be an area mean within one step per channel,
 * and fill and stretch must sample the nearest pixel. Placement of the text screen and of odd
 * leftovers is checked too, along with the name, parse and cycle helpers. Every scale writes into
 * a buffer prefilled with a filler value, so any pixel left unwritten shows up as a mismatch.
 */
#include "host/view/scale_modes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace scale {
namespace {

// Passed to ScalePixels as the border colour, and expected everywhere outside the box.
constexpr uint32_t kBorder = 0xFF000000u;

// Seeded, so the same seed gives the same picture in every run.
std::vector<uint32_t> RandomPixels(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (uint32_t& p : pixels) p = random();
  return pixels;
}

std::vector<uint32_t> Scale(ScaleMode mode, const Source& source, const std::vector<uint32_t>& pixels, int w,
                            int h) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0x12345678u);  // every pixel must be written
  // The source pitch equals its width and the output pitch equals w, so there is no padding on
  // either side.
  ScalePixels(mode, source, pixels.data(), source.width, out.data(), w, h, w, kBorder);
  return out;
}

// Built pixel by pixel from the box: the source pixel under each output pixel's
// centre, border outside.
std::vector<uint32_t> NearestReference(const Source& source, const std::vector<uint32_t>& pixels,
                                       const Rect& box, int w, int h) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * h, kBorder);
  for (int y = box.y; y < box.y + box.height; ++y)
    for (int x = box.x; x < box.x + box.width; ++x) {
      // Sampling at each pixel centre: for 8 source pixels across a 20-wide box, x 2 maps to
      // floor(2.5 * 8 / 20) = 1 and x 1 to floor(0.6) = 0.
      const int sx = static_cast<int>(std::floor((x - box.x + 0.5) * source.width / box.width));
      const int sy = static_cast<int>(std::floor((y - box.y + 0.5) * source.height / box.height));
      out[static_cast<size_t>(y) * w + x] = pixels[static_cast<size_t>(sy) * source.width + sx];
    }
  return out;
}

// Whole takes the smaller whole factor and centres the result. For 8x6 in 30x20, min(3, 3) = 3
// gives 24x18 at (3, 1). For 16x40 the width allows only 2, giving 16x12 at y (40 - 12) / 2 = 14.
// For 640x480 in 1920x1080, min(3, 2) = 2.
TEST(ScaleModes, WholeFactorIsPixelExactWithBlackBorders) {
  struct Case {
    Source source;
    int w, h;
    Rect box;
  } cases[] = {
      {{8, 6, 4, 3}, 30, 20, {3, 1, 24, 18}},                // factor 3, bars on all sides
      {{8, 6, 4, 3}, 16, 40, {0, 14, 16, 12}},               // factor 2 set by the width
      {{9, 5, 4, 3}, 27, 15, {0, 0, 27, 15}},                // text-like shape: square pixels kept
      {{640, 480, 4, 3}, 1920, 1080, {320, 60, 1280, 960}},  // factor 2 at 1080p
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.width << "x" << c.source.height << " in " << c.w << "x"
                                    << c.h);
    EXPECT_EQ(PlacePicture(ScaleMode::kWhole, c.source, c.w, c.h), c.box);
    const auto pixels = RandomPixels(c.source.width, c.source.height, 1);
    std::vector<uint32_t> want(static_cast<size_t>(c.w) * c.h, kBorder);
    // The factor is read back from the expected box; the expected pixel is source pixel (x / k, y
    // / k).
    const int k = c.box.width / c.source.width;
    for (int y = 0; y < c.box.height; ++y)
      for (int x = 0; x < c.box.width; ++x)
        want[static_cast<size_t>(y + c.box.y) * c.w + x + c.box.x] = pixels[(y / k) * c.source.width + x / k];
    EXPECT_EQ(Scale(ScaleMode::kWhole, c.source, pixels, c.w, c.h), want);
    // Sharp at a whole multiple that fills the box is the same picture.
    if (c.box.width == c.w && c.box.height == c.h && c.source.width * 3 == c.source.height * 4) {
      EXPECT_EQ(Scale(ScaleMode::kSharp, c.source, pixels, c.w, c.h), want);
    }
  }
}

TEST(ScaleModes, SharpAtAWholeMultipleOfTheBoxNeedsNoFilter) {
  const Source source{8, 6, 4, 3};
  const auto pixels = RandomPixels(8, 6, 2);
  // A 4:3 box 18 high is 24 wide, centred at (40 - 24) / 2 = 8. That is exactly 3x the source, so
  // sharp must match whole.
  const Rect box = PlacePicture(ScaleMode::kSharp, source, 40, 18);  // 24x18 at x 8
  EXPECT_EQ(box, (Rect{8, 0, 24, 18}));
  EXPECT_EQ(Scale(ScaleMode::kSharp, source, pixels, 40, 18),
            Scale(ScaleMode::kWhole, source, pixels, 40, 18));
}

// Each output channel is the mean of the source over the output pixel's area,
// computed here in doubles straight from the overlap of the two grids.
TEST(ScaleModes, SharpGivesEachSourcePixelItsAreaShare) {
  struct Case {
    Source source;
    int w, h;
  } cases[] = {
      {{8, 6, 4, 3}, 20, 15},   // 2.5x
      {{8, 6, 4, 3}, 29, 17},   // odd box, bars
      {{9, 5, 4, 3}, 16, 12},   // text shape shown at 4:3: unequal factors
      {{16, 12, 4, 3}, 10, 7},  // smaller than the source
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.width << "x" << c.source.height << " in " << c.w << "x"
                                    << c.h);
    const auto pixels = RandomPixels(c.source.width, c.source.height, 3);
    const Rect box = PlacePicture(ScaleMode::kSharp, c.source, c.w, c.h);
    // Sharp and fill are expected to place the picture identically.
    EXPECT_EQ(box, PlacePicture(ScaleMode::kFill, c.source, c.w, c.h));
    const auto out = Scale(ScaleMode::kSharp, c.source, pixels, c.w, c.h);
    // These are source pixels per output pixel; 8 into a 20-wide box gives 0.4.
    const double sx = double(c.source.width) / box.width, sy = double(c.source.height) / box.height;
    int worst = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const uint32_t got = out[static_cast<size_t>(y) * c.w + x];
        if (x < box.x || x >= box.x + box.width || y < box.y || y >= box.y + box.height) {
          ASSERT_EQ(got, kBorder);
          continue;
        }
        // The output pixel covers the source span [x0, x1) by [y0, y1).
        const double x0 = (x - box.x) * sx, x1 = x0 + sx, y0 = (y - box.y) * sy, y1 = y0 + sy;
        // All four bytes, alpha included, are averaged.
        for (int channel = 0; channel < 4; ++channel) {
          double sum = 0;
          for (int j = 0; j < c.source.height; ++j)
            for (int i = 0; i < c.source.width; ++i) {
              // This is the overlap of source pixel i with the span. With sx 0.4 at x 1, the span
              // is [0.4, 0.8), so pixel 0 gets 0.4 and pixel 1 gets none. The weight sums are
              // divided by the area sx * sy to give the mean.
              const double ox = std::max(0.0, std::min(x1, i + 1.0) - std::max(x0, double(i)));
              const double oy = std::max(0.0, std::min(y1, j + 1.0) - std::max(y0, double(j)));
              sum += ox * oy * ((pixels[j * c.source.width + i] >> (channel * 8)) & 0xFF);
            }
          const int want = static_cast<int>(std::lround(sum / (sx * sy)));
          worst = std::max(worst, std::abs(int((got >> (channel * 8)) & 0xFF) - want));
        }
      }
    // An error of one per channel allows for rounding in the fixed-point path.
    EXPECT_LE(worst, 1);
  }
}

TEST(ScaleModes, FillAndStretchSampleTheNearestPixel) {
  const Source source{8, 6, 4, 3};
  const auto pixels = RandomPixels(8, 6, 4);
  // The last size is smaller than the source on one axis.
  for (auto [w, h] : {std::pair{20, 15}, {37, 19}, {5, 9}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const Rect fill = PlacePicture(ScaleMode::kFill, source, w, h);
    EXPECT_EQ(Scale(ScaleMode::kFill, source, pixels, w, h), NearestReference(source, pixels, fill, w, h));
    // Stretch ignores the shape and fills the whole output.
    EXPECT_EQ(PlacePicture(ScaleMode::kStretch, source, w, h), (Rect{0, 0, w, h}));
    EXPECT_EQ(Scale(ScaleMode::kStretch, source, pixels, w, h),
              NearestReference(source, pixels, Rect{0, 0, w, h}, w, h));
  }
}

TEST(ScaleModes, TextScreenShowsAtFourByThreeOrWithSquarePixels) {
  const Source monitor{720, 400, 4, 3}, square{720, 400, 720, 400};
  // At 4:3, a height of 1080 gives a width of 1440, centred at 240. Square pixels at 720:400 give
  // 1920 * 400 / 720 = 1066.67, floored to 1066 and centred at (1080 - 1066) / 2 = 7. Whole uses
  // min(1920 / 720, 1080 / 400) = 2, giving 1440x800 at (240, 140).
  EXPECT_EQ(PlacePicture(ScaleMode::kSharp, monitor, 1920, 1080), (Rect{240, 0, 1440, 1080}));
  EXPECT_EQ(PlacePicture(ScaleMode::kSharp, square, 1920, 1080), (Rect{0, 7, 1920, 1066}));
  EXPECT_EQ(PlacePicture(ScaleMode::kWhole, square, 1920, 1080), (Rect{240, 140, 1440, 800}));
  // Smaller than one screen: whole falls back to the box of the shape.
  EXPECT_EQ(PlacePicture(ScaleMode::kWhole, monitor, 640, 480), (Rect{0, 0, 640, 480}));
}

// An odd leftover cannot split evenly: the spare pixel goes to the right or the
// bottom bar, the same in every mode.
TEST(ScaleModes, AnOddLeftoverPutsTheSparePixelRightOrBelow) {
  // The leftover is halved with the smaller part first. Sharp in 29x17 gets 17 * 4 / 3 = 22
  // across, leaving 7 split 3 and 4. Fill in 20x20 gets 15 down, leaving 5 split 2 and 3. Whole at
  // factor 3 leaves 3 on each axis, split 1 and 2.
  const struct {
    ScaleMode mode;
    int w, h;
    Rect box;
  } cases[] = {
      {ScaleMode::kSharp, 29, 17, {3, 0, 22, 17}},  // 7 across
      {ScaleMode::kFill, 20, 20, {0, 2, 20, 15}},   // 5 down
      {ScaleMode::kWhole, 27, 21, {1, 1, 24, 18}},  // factor 3: 3 across and down
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << ScaleModeName(c.mode) << " in " << c.w << "x" << c.h);
    EXPECT_EQ(PlacePicture(c.mode, Source{8, 6, 4, 3}, c.w, c.h), c.box);
  }
}

// NextScaleMode cycles sharp, whole, fill, stretch and back to sharp, and each name must parse
// back to its mode.
TEST(ScaleModes, NamesAndTheCycle) {
  ScaleMode mode = ScaleMode::kSharp;
  for (const char* name : {"sharp", "whole", "fill", "stretch"}) {
    EXPECT_STREQ(ScaleModeName(mode), name);
    ScaleMode parsed = ScaleMode::kStretch;
    EXPECT_TRUE(ParseScaleMode(name, &parsed));
    EXPECT_EQ(parsed, mode);
    mode = NextScaleMode(mode);
  }
  EXPECT_EQ(mode, ScaleMode::kSharp);
  // Parsing is case-sensitive.
  EXPECT_FALSE(ParseScaleMode("Sharp", &mode));
}

}  // namespace
}  // namespace scale
