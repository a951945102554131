#include "host/scale/area_scale.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace scale {
namespace {

// The fast area filter against the plain one, byte for byte: window sizes from the
// common ones to odd widths (vector tails), unequal factors (the text screen at
// 4:3), a box smaller than the screen (more than two taps), with a source pitch and
// an output pitch wider than the pictures, and a second frame at the same size (the
// kept weights, new pixels). Nothing around the box may be written.
TEST(AreaScale, FastPathMatchesThePlainOneByteForByte) {
  struct Case {
    int sourceWidth, sourceHeight, boxWidth, boxHeight;
  } cases[] = {
      {640, 480, 1440, 1080}, {640, 480, 2880, 2160}, {640, 480, 1024, 768},  {640, 480, 1280, 960},
      {640, 480, 641, 481},   {640, 480, 853, 639},   {720, 400, 1440, 1080}, {720, 400, 973, 730},
      {640, 480, 320, 240},   {640, 480, 500, 371},   {8, 6, 13, 11},         {3, 2, 5, 3},
  };
  constexpr uint32_t kUntouched = 0x5A5A5A5Au;
  std::mt19937 random(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceWidth << "x" << c.sourceHeight << " into " << c.boxWidth << "x"
                                    << c.boxHeight);
    const Source source{c.sourceWidth, c.sourceHeight, 4, 3};
    const int pitch = c.sourceWidth + 3, outPitch = c.boxWidth + 5, margin = 2;
    const Rect box{margin, margin, c.boxWidth, c.boxHeight};
    for (int frame = 0; frame < 2; ++frame) {
      std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * c.sourceHeight);
      for (uint32_t& p : pixels) p = random();
      // Runs of equal and of extreme bytes as well as noise.
      for (size_t i = 0; i < pixels.size(); i += 7) pixels[i] = (i / 7) % 2 ? 0xFFFFFFFFu : 0u;
      const size_t outSize = static_cast<size_t>(outPitch) * (c.boxHeight + 2 * margin);
      std::vector<uint32_t> plain(outSize, kUntouched), fast(outSize, kUntouched);
      const size_t origin = static_cast<size_t>(margin) * outPitch + margin;
      AreaScalePlain(source, pixels.data(), pitch, plain.data() + origin, outPitch, box);
      AreaScale(source, pixels.data(), pitch, fast.data() + origin, outPitch, box);
      ASSERT_EQ(fast, plain) << "frame " << frame;
      EXPECT_EQ(fast.front(), kUntouched);
      EXPECT_EQ(fast.back(), kUntouched);
    }
  }
}

}  // namespace
}  // namespace scale
