/*
 * Checks the PCX writer: the header fields and the palette block it writes, and the run-length
 * codes it makes for given pixels. Runs are checked stopping at row ends or carrying over them. A
 * round trip goes through the stream decoder from pcx_decode.h, and sizes it must refuse are
 * checked for std::invalid_argument.
 */
#include "assets/formats/pcx.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

#include "unit/assets/pcx_decode.h"

namespace formats {
namespace {

std::vector<uint8_t> Ramp256() {
  std::vector<uint8_t> pal(768);
  // Every byte differs from its neighbours, so a palette written at a wrong offset would not
  // compare equal.
  std::iota(pal.begin(), pal.end(), 0);  // wraps: 0..255, 0..255, 0..255
  return pal;
}

TEST(PcxWriter, HeaderAndPaletteAtTheEnd) {
  const std::vector<uint8_t> pixels(7 * 3, 9);
  const std::vector<uint8_t> pal = Ramp256();
  const std::vector<uint8_t> file = WritePcx(7, 3, pixels, pal, {.xMin = 10, .yMin = 2});
  ASSERT_GE(file.size(), 128u + 769u);
  EXPECT_EQ(file[0], 0x0A);
  EXPECT_EQ(file[1], 5);   // version
  EXPECT_EQ(file[2], 1);   // run-length coded
  EXPECT_EQ(file[3], 8);   // bits per pixel
  EXPECT_EQ(file[65], 1);  // planes
  EXPECT_EQ(ReadU16(file, 4), 10);
  EXPECT_EQ(ReadU16(file, 6), 2);
  EXPECT_EQ(ReadU16(file, 8), 16);  // XMax = XMin + width - 1
  // YMax = 2 + 3 - 1 = 4.
  EXPECT_EQ(ReadU16(file, 10), 4);
  EXPECT_EQ(ReadU16(file, 66), 7);  // bytes per line: no padding between rows
  // The 0x0C marker sits just before the 768 palette bytes, 769 from the end.
  EXPECT_EQ(file[file.size() - 769], 0x0C);
  EXPECT_TRUE(std::equal(pal.begin(), pal.end(), file.end() - 768));
}

TEST(PcxWriter, RunLengthCodes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> codes;
  };
  // A byte of 0xC0 or more is a count (byte minus 0xC0) followed by the value. 192 and 255 must
  // therefore go out as runs of one (0xC1), and 0xFF allows at most 63. Of 64 sevens, the one left
  // over is a plain literal; of 65 two hundreds, the two left over need 0xC2.
  const Case cases[] = {
      {"literal", {5, 191}, {5, 0xBF}},
      {"value of 192 and above always as a run", {192, 255}, {0xC1, 192, 0xC1, 255}},
      {"short run", {7, 7, 7}, {0xC3, 7}},
      {"63 is the longest run", std::vector<uint8_t>(63, 0), {0xFF, 0}},
      {"64 needs a second code", std::vector<uint8_t>(64, 7), {0xFF, 7, 7}},
      {"long run of a high value", std::vector<uint8_t>(65, 200), {0xFF, 200, 0xC2, 200}},
  };
  // A row width of 0 lets runs go on without a break, as the next test shows.
  for (const Case& c : cases) EXPECT_EQ(EncodePcxRle(c.pixels, 0), c.codes) << c.what;
}

TEST(PcxWriter, RunsStopAtRowEndsUnlessAskedNotTo) {
  // Two rows of 5 that are all the same colour: one run of 10, or two of 5.
  const std::vector<uint8_t> pixels(10, 200);
  // With rows of 5 each row is its own run, 0xC5; with 0 the ten pixels make one run, 0xCA.
  EXPECT_EQ(EncodePcxRle(pixels, 5), (std::vector<uint8_t>{0xC5, 200, 0xC5, 200}));
  EXPECT_EQ(EncodePcxRle(pixels, 0), (std::vector<uint8_t>{0xCA, 200}));
}

TEST(PcxWriter, RoundTripsThroughAStreamDecoder) {
  // Runs over row ends, values on both sides of 192, runs past 63, odd widths.
  struct Case {
    int width, height;
    bool across;
  };
  const Case cases[] = {{640, 480, false}, {640, 480, true}, {33, 7, false}, {33, 7, true}, {1, 300, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels(static_cast<size_t>(c.width * c.height));
    uint32_t seed = 12345;
    for (size_t i = 0; i < pixels.size();) {
      // A fixed-seed linear congruential step makes the same pixels on every run. It gives runs of
      // 1 to 150 with the top byte as colour, which covers runs past 63 and values on both sides
      // of 192.
      seed = seed * 1103515245 + 12345;
      const size_t run = 1 + (seed >> 16) % 150;
      const auto value = static_cast<uint8_t>(seed >> 24);
      for (size_t k = 0; k < run && i < pixels.size(); ++k) pixels[i++] = value;
    }
    const std::vector<uint8_t> pal = Ramp256();
    const std::vector<uint8_t> file = WritePcx(c.width, c.height, pixels, pal, {.runsAcrossRows = c.across});
    const DecodedPcx d = DecodePcx(file);
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.across ? " across" : ""));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.pixels, pixels);
    // The decoder must find runs over row ends exactly when the writer was allowed to make them.
    EXPECT_EQ(d.runsOverRowEnds > 0, c.across && c.width > 1);
    EXPECT_EQ(d.palette, pal);
  }
}

TEST(PcxWriter, RejectsWrongSizes) {
  const std::vector<uint8_t> pal = Ramp256();
  const std::vector<uint8_t> pixels(12);
  EXPECT_THROW(WritePcx(4, 4, pixels, pal), std::invalid_argument);
  EXPECT_THROW(WritePcx(0, 12, {}, pal), std::invalid_argument);
  EXPECT_THROW(WritePcx(4, 3, pixels, std::span<const uint8_t>(pal).first(767)), std::invalid_argument);
  // Width 4 from 65533 puts XMax at 65536, past what 16 bits hold; the cases above give 12 pixels
  // for 16, a width of 0 and a 767-byte palette.
  EXPECT_THROW(WritePcx(4, 3, pixels, pal, {.xMin = 65533}), std::invalid_argument);
}

}  // namespace
}  // namespace formats
