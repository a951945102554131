/*
 * Tests the 8-bit compositing routines on 320 x 200 screens of 64000 bytes, comparing each against
 * a plain per-pixel loop over random buffers. The blends mix image and background by a weight in
 * 256ths and leave the destination alone where the weight is 0. The copies move an inclusive
 * rectangle, and the masked ones skip 0 source bytes. TableFeedback steps a source screen and an
 * accumulator screen through a 256 x 256 table. The overlap tests pin down the left-to-right order
 * in which pixels are read and written.
 */
#include "effects/compositing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "unit/effects/noise.h"

namespace {

constexpr int kBytes = 64000;

using effects_test::Noise;

// Weights with plenty of zeros, so both the written and the skipped path show.
std::vector<uint8_t> Weights(uint32_t seed, size_t size = kBytes) {
  auto w = Noise(seed, size);
  for (size_t i = 0; i < w.size(); i += 3) w[i] = 0;
  return w;
}

uint8_t Blended(unsigned w, unsigned image, unsigned background) {
  // Reference formula with floor division: weight 128, image 200 and background 100 give (25600 +
  // 12800) / 256 = 150, and weight 255 never fully reaches the image, since 255 x 255 / 256 gives
  // 254.
  return static_cast<uint8_t>((w * image + (256 - w) * background) / 256);
}

TEST(Blend, MixesInTwoHundredFiftySixths) {
  struct Case {
    uint8_t weight, image, background, result;
  } cases[] = {
      {128, 200, 100, 150}, {255, 255, 0, 254},  {1, 255, 0, 0},     {1, 0, 255, 254},
      {255, 0, 255, 0},     {64, 255, 255, 255}, {200, 10, 250, 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.weight} << " " << int{c.image} << " " << int{c.background});
    std::vector<uint8_t> weights(kBytes, 0), image(kBytes, 0), background(kBytes, 0);
    // One pixel at (9, 7) and a one-pixel rectangle there; the rest of the destination must keep
    // 0x33, so any stray write fails.
    weights[7 * 320 + 9] = c.weight;
    image[7 * 320 + 9] = c.image;
    background[7 * 320 + 9] = c.background;
    std::vector<uint8_t> destination(kBytes, 0x33);
    BlendRect320(weights.data(), image.data(), background.data(), destination.data(), 9, 7, 9, 7, 0, 0);
    std::vector<uint8_t> expected(kBytes, 0x33);
    expected[7 * 320 + 9] = c.result;
    EXPECT_EQ(destination, expected);
  }
}

TEST(BlendScreen320, BlendsTheWholeImageAtItsPlaceAndSkipsZeroWeights) {
  const auto weights = Weights(1);
  const auto image = Noise(2, kBytes);
  const int x = 3, y = 2;
  // The image sits in a bigger background buffer (rows of 320), 2 rows down, 3 right.
  const auto background = Noise(3, kBytes + 3 * 320);
  auto destination = Noise(4, kBytes + 3 * 320);
  auto expected = destination;
  for (int r = 0; r < 200; ++r) {
    for (int j = 0; j < 320; ++j) {
      const uint8_t w = weights[r * 320 + j];
      const int at = (y + r) * 320 + x + j;
      // A 0 weight leaves the destination's own byte, not the background's.
      if (w != 0) expected[at] = Blended(w, image[r * 320 + j], background[at]);
    }
  }
  BlendScreen320(weights.data(), image.data(), background.data(), destination.data(), x, y);
  EXPECT_EQ(destination, expected);

  // In place: the background is the destination.
  auto in_place = background;
  // Expected values come from the untouched background vector, since the call overwrites in_place
  // while reading it.
  expected = background;
  for (int r = 0; r < 200; ++r) {
    for (int j = 0; j < 320; ++j) {
      const uint8_t w = weights[r * 320 + j];
      const int at = (y + r) * 320 + x + j;
      if (w != 0) expected[at] = Blended(w, image[r * 320 + j], background[at]);
    }
  }
  BlendScreen320(weights.data(), image.data(), in_place.data(), in_place.data(), x, y);
  EXPECT_EQ(in_place, expected);
}

TEST(BlendRect320, BlendsTheInclusiveRectangleShifted) {
  const auto weights = Weights(5);
  const auto image = Noise(6, kBytes);
  const auto background = Noise(7, kBytes);
  auto destination = Noise(8, kBytes);
  auto expected = destination;
  // Weights and image are read at the source position, and background and destination at the
  // position moved by dx and dy; both ends are inclusive, and dx may be negative.
  const int x1 = 10, y1 = 20, x2 = 200, y2 = 120, dx = -7, dy = 40;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      const uint8_t w = weights[y * 320 + x];
      const int at = (y + dy) * 320 + x + dx;
      if (w != 0) expected[at] = Blended(w, image[y * 320 + x], background[at]);
    }
  }
  BlendRect320(weights.data(), image.data(), background.data(), destination.data(), x1, y1, x2, y2, dx, dy);
  EXPECT_EQ(destination, expected);
}

TEST(BlendRectPitched, UsesItsOwnRowLengthsAndExclusiveEnds) {
  // Three different row lengths, so mixing them up moves pixels to the wrong rows.
  const int imagePitch = 100, destinationPitch = 260, backgroundPitch = 180;
  const auto image = Noise(9, 100 * 80);
  const auto weights = Weights(10, 100 * 80);
  const auto background = Noise(11, 180 * 100);
  auto destination = Noise(12, 260 * 100);
  auto expected = destination;
  const int x1 = 5, y1 = 3, x2 = 95, y2 = 77, dx = 60, dy = 10;
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) {
      const uint8_t w = weights[y * imagePitch + x];
      if (w == 0) continue;
      expected[(y + dy) * destinationPitch + x + dx] =
          Blended(w, image[y * imagePitch + x], background[(y + dy) * backgroundPitch + x + dx]);
    }
  }
  // This variant takes the image before the weights, unlike the 320-wide ones.
  BlendRectPitched(image.data(), weights.data(), background.data(), destination.data(), x1, y1, x2, y2, dx,
                   dy, imagePitch, destinationPitch, backgroundPitch);
  EXPECT_EQ(destination, expected);

  // Equal ends blend nothing.
  const auto before = destination;
  // x1 equals x2 here and y1 equals y2 below: empty rectangles under exclusive ends.
  BlendRectPitched(image.data(), weights.data(), background.data(), destination.data(), 7, 3, 7, 77, dx, dy,
                   imagePitch, destinationPitch, backgroundPitch);
  BlendRectPitched(image.data(), weights.data(), background.data(), destination.data(), 5, 9, 95, 9, dx, dy,
                   imagePitch, destinationPitch, backgroundPitch);
  EXPECT_EQ(destination, before);
}

// A destination that overlaps the image one pixel to the right: every pixel must
// see the image byte its left neighbour has just written, as in a plain walk.
TEST(BlendRect320, OverlappingBuffersFollowTheLeftToRightWalk) {
  const auto weights = Weights(13);
  auto buffer = Noise(14, kBytes + 1);
  auto expected = buffer;
  for (int x = 0; x <= 300; ++x) {
    const uint8_t w = weights[5 * 320 + x];
    const int at = 5 * 320 + x + 1;
    // The expected walk reads image and background from expected itself, so each step sees the
    // byte its left neighbour has just changed.
    if (w != 0) expected[at] = Blended(w, expected[5 * 320 + x], expected[at]);
  }
  BlendRect320(weights.data(), buffer.data(), buffer.data(), buffer.data(), 0, 5, 300, 5, 1, 0);
  EXPECT_EQ(buffer, expected);
}

// The destination overlapping the image but not the background: the walk blends
// from the background where the weight is not 0 and leaves the byte alone where it is.
TEST(BlendRect320, OverlappingImageKeepsZeroWeightBytesNotTheBackground) {
  std::vector<uint8_t> weights(kBytes, 0), background(kBytes, 100), buffer(kBytes + 1, 7);
  weights[5 * 320 + 0] = 128;  // image 7, background 100: 53
  weights[5 * 320 + 1] = 255;  // image the 53 just written, background 100: 53
  // The rectangle spans x 0 to 3, but the weights at x 2 and 3 are 0, so destination bytes 3 and 4
  // keep the 7 already there instead of taking the background's 100.
  BlendRect320(weights.data(), buffer.data(), background.data(), buffer.data(), 0, 5, 3, 5, 1, 0);
  std::vector<uint8_t> expected(kBytes + 1, 7);
  expected[5 * 320 + 1] = 53;
  expected[5 * 320 + 2] = 53;
  EXPECT_EQ(buffer, expected);
}

// One function-pointer signature lets a single loop test all five copies; masked means 0 source
// bytes are skipped, and usesDx and usesDy say which offsets move the copy.
struct CopyCase {
  const char* name;
  void (*copy)(const uint8_t*, int, int, int, int, uint8_t*, int, int);
  bool masked;
  bool usesDx, usesDy;
};

TEST(CopyRect, CopiesTheInclusiveRectangleToItsPlace) {
  const CopyCase cases[] = {
      {"CopyRect320", CopyRect320, false, false, false},
      {"CopyRectMasked320", CopyRectMasked320, true, false, false},
      {"CopyRectTransparent320", CopyRectTransparent320, true, false, false},
      {"CopyRectMaskedTo320", CopyRectMaskedTo320, true, true, true},
      {"CopyRectTo320", CopyRectTo320, false, false, true},
  };
  auto source = Noise(15, kBytes);
  for (size_t i = 0; i < source.size(); i += 4) source[i] = 0;  // transparent bytes
  const int x1 = 30, y1 = 40, x2 = 250, y2 = 150, dx = 50, dy = 10;
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto destination = Noise(16, kBytes);
    auto expected = destination;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        const uint8_t s = source[y * 320 + x];
        if (c.masked && s == 0) continue;
        // Offsets a variant does not use are left out, so a variant that wrongly applies one puts
        // pixels in the wrong place.
        expected[(y + (c.usesDy ? dy : 0)) * 320 + x + (c.usesDx ? dx : 0)] = s;
      }
    }
    c.copy(source.data(), x1, y1, x2, y2, destination.data(), dx, dy);
    EXPECT_EQ(destination, expected);

    // Reversed bounds copy nothing; a single pixel copies one.
    const auto before = destination;
    // x2 below x1 here, then y2 below y1.
    c.copy(source.data(), 10, 10, 9, 20, destination.data(), dx, dy);
    c.copy(source.data(), 10, 20, 20, 19, destination.data(), dx, dy);
    EXPECT_EQ(destination, before);
  }
}

TEST(CopyRectTo320, MovesRowsOnlyAndMaskedCopiesKeepTheDestinationUnderZero) {
  std::vector<uint8_t> source(kBytes, 0), destination(kBytes, 9);
  source[5 * 320 + 5] = 77;
  // CopyRectTo320 applies dy but not dx: the 77 lands 10 rows down at column 5, and column 55
  // keeps its 9.
  CopyRectTo320(source.data(), 5, 5, 5, 5, destination.data(), 50, 10);
  EXPECT_EQ(destination[15 * 320 + 5], 77);
  EXPECT_EQ(destination[15 * 320 + 55], 9);

  std::vector<uint8_t> masked(kBytes, 9);
  // Over the whole screen only the one nonzero byte is copied, and every other destination byte
  // keeps 9.
  CopyRectMasked320(source.data(), 0, 0, 319, 199, masked.data(), 0, 0);
  std::vector<uint8_t> expected(kBytes, 9);
  expected[5 * 320 + 5] = 77;
  EXPECT_EQ(masked, expected);
}

TEST(TableFeedback, StepsSourceAndAccumulatorThroughTheTable) {
  std::vector<uint8_t> table(65536);
  for (int r = 0; r < 256; ++r) {
    // Each entry is the average of its row and column, so the results are easy to follow.
    for (int j = 0; j < 256; ++j) table[r * 256 + j] = static_cast<uint8_t>((r + j) / 2);
  }
  std::vector<uint8_t> source(kBytes, 0), accumulator(kBytes, 0), output(kBytes, 0xAA);
  source[1234] = 200;
  TableFeedback(source.data(), accumulator.data(), table.data(), output.data());
  // First step: source 200 becomes table[200] = 100, the accumulator becomes table[0 x 256 + 200]
  // = 100, and the output gets the new accumulator.
  EXPECT_EQ(source[1234], 100);
  EXPECT_EQ(accumulator[1234], 100);
  EXPECT_EQ(output[1234], 100);
  TableFeedback(source.data(), accumulator.data(), table.data(), output.data());
  // Second step: source 100 becomes 50, while the accumulator reads row 100, column 100 and stays
  // 100.
  EXPECT_EQ(source[1234], 50);
  EXPECT_EQ(accumulator[1234], 100);
  EXPECT_EQ(output[1234], 100);
  // Output 0, from source and accumulator 0, shows every output byte is written, not only the
  // changed ones.
  EXPECT_EQ(output[0], 0);
}

TEST(TableFeedback, ReadsRowZeroForTheSourceAndTheFullTableForTheAccumulator) {
  const auto table = Noise(17, 65536);
  auto source = Noise(18, kBytes);
  auto accumulator = Noise(19, kBytes);
  std::vector<uint8_t> output(kBytes, 0);
  std::vector<uint8_t> newSource(kBytes), newAccumulator(kBytes);
  for (int k = 0; k < kBytes; ++k) {
    newSource[k] = table[source[k]];
    // The accumulator's old value picks the row, and the source value from before this step's
    // update picks the column.
    newAccumulator[k] = table[accumulator[k] * 256 + source[k]];
  }
  TableFeedback(source.data(), accumulator.data(), table.data(), output.data());
  EXPECT_EQ(source, newSource);
  EXPECT_EQ(accumulator, newAccumulator);
  EXPECT_EQ(output, newAccumulator);
}

}  // namespace
