// The fast area filter against the plain one, byte for byte, shared by the unit
// test and the page's build (run in node): window sizes from the common ones to odd
// widths (vector tails), unequal factors (the text screen at 4:3), a box smaller
// than the screen (more than two taps), with a source pitch and an output pitch
// wider than the pictures, and a second frame at the same size (the kept weights,
// new pixels). Nothing around the box may be written.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/view/area_scale.h"

// "" when every case matches, else what differed first.
inline std::string AreaScaleMismatch() {
  struct Case {
    int sourceWidth, sourceHeight, boxWidth, boxHeight;
  } cases[] = {
      {640, 480, 1440, 1080}, {640, 480, 2880, 2160}, {640, 480, 1024, 768},  {640, 480, 1280, 960},
      {640, 480, 641, 481},   {640, 480, 853, 639},   {720, 400, 1440, 1080}, {720, 400, 973, 730},
      {720, 400, 720, 540},   {640, 480, 320, 240},   {640, 480, 500, 371},   {8, 6, 13, 11},
      {3, 2, 5, 3},
  };
  constexpr uint32_t kUntouched = 0x5A5A5A5Au;
  std::mt19937 random(11);
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.sourceWidth) + "x" + std::to_string(c.sourceHeight) + " into " +
                             std::to_string(c.boxWidth) + "x" + std::to_string(c.boxHeight);
    const scale::Source source{c.sourceWidth, c.sourceHeight, 4, 3};
    const int pitch = c.sourceWidth + 3, outPitch = c.boxWidth + 5, margin = 2;
    const scale::Rect box{margin, margin, c.boxWidth, c.boxHeight};
    for (int frame = 0; frame < 2; ++frame) {
      std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * c.sourceHeight);
      for (uint32_t& p : pixels) p = random();
      // Runs of extreme bytes as well as noise.
      for (size_t i = 0; i < pixels.size(); i += 7) pixels[i] = (i / 7) % 2 ? 0xFFFFFFFFu : 0u;
      const size_t outSize = static_cast<size_t>(outPitch) * (c.boxHeight + 2 * margin);
      std::vector<uint32_t> plain(outSize, kUntouched), fast(outSize, kUntouched);
      const size_t origin = static_cast<size_t>(margin) * outPitch + margin;
      scale::AreaScalePlain(source, pixels.data(), pitch, plain.data() + origin, outPitch, box);
      scale::AreaScale(source, pixels.data(), pitch, fast.data() + origin, outPitch, box);
      for (size_t i = 0; i < outSize; ++i) {
        if (fast[i] != plain[i])
          return name + ", frame " + std::to_string(frame) + ": pixel " + std::to_string(i % outPitch) + "," +
                 std::to_string(i / outPitch) + " differs";
      }
      if (fast.front() != kUntouched || fast.back() != kUntouched) return name + ": wrote outside the box";
    }
  }
  return "";
}
