#include "host/view/crt_look.h"

#include <gtest/gtest.h>

#include <vector>

namespace scale {
namespace {

// A 2x2 screen at factor 3 (6x6), each output pixel worked out on its own: row
// y % 3 == 2 is a scanline; column x % 3 keeps red (0), green (1) or blue (2) whole.
TEST(CrtLook, ScanlinesAndGrilleAtAWholeFactor) {
  const uint32_t screen[2][2] = {{0xFFFFFFFFu, 0xFF804020u}, {0xFF10F080u, 0xFF000000u}};
  const int w = 6, h = 6, pitch = 7;  // a pitch wider than the picture
  std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * h, 0x11223344u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[y * pitch + x] = screen[y / 3][x / 3];
  ASSERT_TRUE(ApplyCrtLook(pixels.data(), w, h, pitch, 3));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t source = screen[y / 3][x / 3];
      const uint32_t row = y % 3 == 2 ? kCrtScanline : 256;
      uint32_t want = source & 0xFF000000u;
      for (int channel = 0; channel < 3; ++channel) {  // red, green, blue
        const uint32_t v = (source >> (16 - 8 * channel)) & 0xFF;
        const uint32_t mask = x % 3 == channel ? 256 : kCrtMask;
        want |= ((v * (row * mask / 256)) >> 8) << (16 - 8 * channel);
      }
      EXPECT_EQ(pixels[y * pitch + x], want) << x << "," << y;
    }
    EXPECT_EQ(pixels[y * pitch + 6], 0x11223344u);  // past the width: untouched
  }
}

TEST(CrtLook, NothingAtOneX) {
  std::vector<uint32_t> pixels(16, 0xFF808080u);
  EXPECT_FALSE(ApplyCrtLook(pixels.data(), 4, 4, 4, 1));
  EXPECT_EQ(pixels, std::vector<uint32_t>(16, 0xFF808080u));
}

}  // namespace
}  // namespace scale
