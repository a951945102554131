/*
 * Tests FrameScaler, which turns a 640x480 screen of palette indices plus its six-bit DAC table
 * into a frame of another size, as BGR0 bytes or as YUV 4:2:0 planes. Each test builds a Screen,
 * makes a scaler for an output size and optionally a mode, and checks the output against values
 * computed here: exact squares at whole multiples, the centred picture box with black bars, the
 * equal share each pixel gets from the area filter, the YUV matrix and range, chroma averaged over
 * 2x2 blocks, and nearest sampling. Bad output sizes throw.
 */
#include "host/record/frame_scaler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

namespace record {
namespace {

constexpr int kW = 640, kH = 480;

struct Screen {
  // One palette index per pixel, all 0; dac holds 256 entries of red, green and blue, three bytes
  // each.
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH, 0);
  uint8_t dac[768] = {};
};

Screen RandomScreen(unsigned seed) {
  Screen s;
  std::mt19937 random(seed);
  for (uint8_t& p : s.pixels) p = static_cast<uint8_t>(random());
  // Kept below 64, the range of a DAC entry.
  for (uint8_t& v : s.dac) v = static_cast<uint8_t>(random() % 64);
  return s;
}

std::vector<uint8_t> Bgr0(const FrameScaler& scaler, const Screen& s) {
  // Prefilled with 0xAA so pixels the scaler skips count as wrong; rows are packed, width times 4
  // bytes.
  std::vector<uint8_t> out(static_cast<size_t>(scaler.Width()) * scaler.Height() * 4, 0xAA);
  scaler.ToBgr0(s.pixels.data(), s.dac, out.data(), scaler.Width() * 4);
  return out;
}

TEST(FrameScaler, WholeMultiplesMakeEverySourcePixelAnExactSquareOfItsColour) {
  const Screen s = RandomScreen(7);
  // Each size is the screen times a whole factor, so output pixel (x, y) must show source pixel (x
  // / factor, y / factor); at factor 3, output (5, 7) shows source (1, 2).
  for (auto [w, h, factor] : {std::tuple{640, 480, 1}, {1280, 960, 2}, {1920, 1440, 3}, {2560, 1920, 4}}) {
    FrameScaler scaler(kW, kH, w, h);
    EXPECT_TRUE(scaler.Exact()) << w;
    const std::vector<uint8_t> out = Bgr0(scaler, s);
    size_t wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* c = &s.dac[s.pixels[(y / factor) * kW + x / factor] * 3];
        const uint8_t* px = &out[(static_cast<size_t>(y) * w + x) * 4];
        // BGR0 order: byte 2 holds the DAC's red, byte 1 green, byte 0 blue, and byte 3 must be 0.
        if (px[2] != pc::DacLevel8(c[0]) || px[1] != pc::DacLevel8(c[1]) || px[0] != pc::DacLevel8(c[2]) ||
            px[3] != 0)
          ++wrong;
      }
    EXPECT_EQ(wrong, 0u) << w << "x" << h;
  }
}

TEST(FrameScaler, PictureIsTheLargestCentredBoxWithBlackBars) {
  struct Case {
    int w, h;
    // For 1920x1080 the 4:3 picture at full height is 1440 wide, centred at (1920 - 1440) / 2 =
    // 240; for 1024x1024 the width limits it to 1024x768 at y = (1024 - 768) / 2 = 128.
    Box box;
  } cases[] = {
      {1920, 1080, {240, 0, 1440, 1080}},
      {1280, 720, {160, 0, 960, 720}},
      {1024, 1024, {0, 128, 1024, 768}},
      {640, 480, {0, 0, 640, 480}},
  };
  Screen white;
  std::memset(white.dac, 63, 3);  // colour 0 white, everything shows it
  for (const Case& c : cases) {
    FrameScaler scaler(kW, kH, c.w, c.h);
    const Box& b = scaler.PictureBox();
    EXPECT_EQ(b.x, c.box.x);
    EXPECT_EQ(b.y, c.box.y);
    EXPECT_EQ(b.width, c.box.width);
    EXPECT_EQ(b.height, c.box.height);
    const std::vector<uint8_t> out = Bgr0(scaler, white);
    size_t wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const bool inside = x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
        const uint8_t* px = &out[(static_cast<size_t>(y) * c.w + x) * 4];
        // Inside the box all three channels must be 255, outside all must be 0.
        if (px[0] != (inside ? 255 : 0) || px[1] != px[0] || px[2] != px[0]) ++wrong;
      }
    EXPECT_EQ(wrong, 0u) << c.w << "x" << c.h;
  }
}

// Every screen pixel gets the same share of the frame: a lone white pixel anywhere
// adds up to the same brightness, (1440/640)^2 pixels' worth.
TEST(FrameScaler, AreaFilterGivesEveryPixelTheSameShare) {
  // 1920x1080 is no whole multiple of the screen, so the area filter is used.
  FrameScaler scaler(kW, kH, 1920, 1080);
  EXPECT_FALSE(scaler.Exact());
  // The picture is 1440/640 = 2.25 times wider and 1080/480 = 2.25 times taller, so one source
  // pixel covers 5.0625 output pixels, about 1290.9 in summed green.
  const double expected = 2.25 * 2.25 * 255;
  for (auto [x, y] : {std::pair{0, 0}, {1, 1}, {2, 3}, {3, 2}, {317, 241}, {639, 479}, {400, 5}}) {
    Screen s;
    std::memset(s.dac + 3, 63, 3);
    s.pixels[y * kW + x] = 1;
    const std::vector<uint8_t> out = Bgr0(scaler, s);
    double sum = 0;
    int covered = 0;
    // Starting at byte 1 and stepping by 4 reads only the green channel.
    for (size_t i = 1; i < out.size(); i += 4) {
      sum += out[i];
      covered += out[i] != 0;
    }
    EXPECT_NEAR(sum, expected, 5.0) << x << "," << y;
    EXPECT_LE(covered, 9) << x << "," << y;  // sharp: 3x3 output pixels at most
  }
}

TEST(FrameScaler, YuvFollowsTheChosenMatrixAndRange) {
  struct Case {
    uint8_t r, g, b;
    // The second field is the full range; the first picks the matrix, red giving Y 63 with it set
    // and 81 with it clear.
    YuvCoding coding;
    int y, cb, cr;
  } cases[] = {
      {0, 0, 0, {true, false}, 16, 128, 128},    {63, 63, 63, {true, false}, 235, 128, 128},
      {63, 0, 0, {true, false}, 63, 102, 240},   {0, 63, 0, {true, false}, 173, 42, 26},
      {0, 0, 63, {true, false}, 32, 240, 118},   {63, 0, 0, {false, false}, 81, 90, 240},
      {63, 63, 63, {true, true}, 255, 128, 128}, {0, 0, 0, {true, true}, 0, 128, 128},
  };
  FrameScaler scaler(kW, kH, 1920, 1080);
  for (const Case& c : cases) {
    Screen s;
    s.dac[0] = c.r, s.dac[1] = c.g, s.dac[2] = c.b;
    std::vector<uint8_t> y(1920 * 1080), u(960 * 540), v(960 * 540);
    uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    const int strides[3] = {1920, 960, 960};
    scaler.ToYuv420(s.pixels.data(), s.dac, c.coding, planes, strides);
    // Output (960, 540) lies inside the box spanning x 240 to 1680, and its chroma sample is (480,
    // 270), so all three show colour 0.
    EXPECT_EQ(y[540 * 1920 + 960], c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(u[270 * 960 + 480], c.cb) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(v[270 * 960 + 480], c.cr) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    // Bars: black in the coding's range.
    EXPECT_EQ(y[0], c.coding.fullRange ? 0 : 16);
    // u[0] and v[959] lie in the left and right bars, where chroma is the neutral 128 in either
    // range.
    EXPECT_EQ(u[0], 128);
    EXPECT_EQ(v[959], 128);
  }
}

// Chroma of a 2x2 block is the mean of the block's own chroma.
TEST(FrameScaler, ChromaIsTheMeanOfItsBlock) {
  FrameScaler scaler(kW, kH, 1280, 960);
  Screen s;
  s.dac[3] = 63;  // colour 1 red, colour 0 black; a red/black column pattern
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) s.pixels[y * kW + x] = x % 2;
  std::vector<uint8_t> yp(1280 * 960), u(640 * 480), v(640 * 480);
  uint8_t* planes[3] = {yp.data(), u.data(), v.data()};
  const int strides[3] = {1280, 640, 640};
  scaler.ToYuv420(s.pixels.data(), s.dac, YuvCoding{}, planes, strides);
  // Each chroma sample covers one source pixel at 2x: pure red or pure black.
  EXPECT_EQ(v[0], 128);
  // At exactly 2x, v[1] covers output columns 2 and 3, which both show source column 1, red; v[0]
  // covers source column 0, black.
  EXPECT_EQ(v[1], 240);
  // At 1x a chroma sample spans source columns 0 and 1, one black and one red.
  FrameScaler half(kW, kH, 640, 480);
  half.ToYuv420(s.pixels.data(), s.dac, YuvCoding{}, planes, strides);
  EXPECT_EQ(v[0], 184);  // (128 + 240) / 2
}

// The other modes: each output pixel inside the box is the screen pixel under its
// centre (reckoned here in floating point), black around the box.
TEST(FrameScaler, NearestModesPlaceThePictureAndSampleItsPixels) {
  const Screen s = RandomScreen(11);
  using scale::ScaleMode;
  const struct {
    ScaleMode mode;
    int w, h;
    // kWhole takes the largest whole multiple that fits (2x in 1920x1080, 1x in 1000x700) and
    // centres it; kFill takes the largest 4:3 box; kStretch takes the whole frame.
    Box box;
  } cases[] = {
      {ScaleMode::kWhole, 1920, 1080, {320, 60, 1280, 960}},
      {ScaleMode::kWhole, 1000, 700, {180, 110, 640, 480}},
      {ScaleMode::kFill, 1920, 1080, {240, 0, 1440, 1080}},
      {ScaleMode::kFill, 1000, 700, {34, 0, 932, 700}},
      {ScaleMode::kStretch, 1920, 1080, {0, 0, 1920, 1080}},
      {ScaleMode::kStretch, 700, 300, {0, 0, 700, 300}},
  };
  for (const auto& c : cases) {
    const FrameScaler scaler(kW, kH, c.w, c.h, c.mode);
    const Box& b = scaler.PictureBox();
    EXPECT_EQ(std::tuple(b.x, b.y, b.width, b.height),
              std::tuple(c.box.x, c.box.y, c.box.width, c.box.height))
        << scale::ScaleModeName(c.mode) << " " << c.w << "x" << c.h;
    const std::vector<uint8_t> out = Bgr0(scaler, s);
    size_t wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        uint8_t want[4] = {0, 0, 0, 0};
        if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) {
          // Each output pixel maps back through its centre: for the 1440-wide box, box column 2
          // gives 2.5 * 640 / 1440 = 1.11, source column 1.
          const int sx = static_cast<int>((x - b.x + 0.5) * kW / b.width);
          const int sy = static_cast<int>((y - b.y + 0.5) * kH / b.height);
          const uint8_t* colour = &s.dac[s.pixels[sy * kW + sx] * 3];
          want[0] = pc::DacLevel8(colour[2]), want[1] = pc::DacLevel8(colour[1]),
          want[2] = pc::DacLevel8(colour[0]);
        }
        if (std::memcmp(&out[(static_cast<size_t>(y) * c.w + x) * 4], want, 4) != 0) ++wrong;
      }
    EXPECT_EQ(wrong, 0u) << scale::ScaleModeName(c.mode) << " " << c.w << "x" << c.h;
  }
}

// With nearest-neighbour too a chroma sample is the mean of its 2x2 block.
TEST(FrameScaler, NearestChromaIsTheMeanOfItsBlock) {
  const FrameScaler scaler(kW, kH, 1920, 1080, scale::ScaleMode::kFill);  // 2.25x: blocks straddle columns
  Screen s;
  s.dac[3] = 63;  // red/black columns: colour 1 red, colour 0 black
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) s.pixels[y * kW + x] = x % 2;
  std::vector<uint8_t> yp(1920 * 1080), u(960 * 540), v(960 * 540);
  uint8_t* planes[3] = {yp.data(), u.data(), v.data()};
  const int strides[3] = {1920, 960, 960};
  scaler.ToYuv420(s.pixels.data(), s.dac, YuvCoding{}, planes, strides);
  int wrong = 0;
  for (int j = 0; j < 1440 / 2; ++j) {
    int reds = 0;
    // Output columns 2j and 2j + 1 of the box map back to source columns, odd ones red; for j = 1
    // both map to column 1, so reds = 2 and the wanted Cr is 240.
    for (int x = 2 * j; x <= 2 * j + 1; ++x) reds += static_cast<int>((x + 0.5) * kW / 1440) % 2;
    const int want = (128 * (2 - reds) + 240 * reds) / 2;  // Cr of black 128, of red 240
    // The box starts at x 240, so chroma column 120 + j; row 270 is mid-picture, and a difference
    // of 1 is allowed for rounding.
    if (std::abs(v[270 * 960 + 120 + j] - want) > 1) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(FrameScaler, RejectsOddSizes) {
  // An odd width and a zero size both throw std::invalid_argument at construction.
  EXPECT_THROW(FrameScaler(kW, kH, 641, 480), std::invalid_argument);
  EXPECT_THROW(FrameScaler(kW, kH, 0, 0), std::invalid_argument);
}

}  // namespace
}  // namespace record
