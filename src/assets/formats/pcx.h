// Writer for 256-colour PCX pictures (version 5, 8 bits per pixel, one plane,
// run-length coded body, then 0x0C and the 768-byte palette).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace formats {

struct PcxOptions {
  // Standard files end every run at the end of a row. Readers that decode the body
  // as one stream also accept runs that carry on into the next row; tests of such
  // readers can ask for them here.
  bool runsAcrossRows = false;
  // The header's minimum corner; XMax = xMin + width - 1, YMax = yMin + height - 1.
  uint16_t xMin = 0;
  uint16_t yMin = 0;
};

// Run-length codes `pixels` (codes 0..191 are one pixel; 0xC0 + n then v is n pixels
// of v, n = 1..63). With rowLength > 0 no run crosses a multiple of rowLength.
std::vector<uint8_t> EncodePcxRle(std::span<const uint8_t> pixels, size_t rowLength);

// The whole file. `pixels` holds width x height bytes row after row; `palette` holds
// 256 x (red, green, blue), 8 bits each. The body has no padding between rows
// (bytes per line = width). Throws std::invalid_argument on wrong sizes.
std::vector<uint8_t> WritePcx(int width, int height, std::span<const uint8_t> pixels,
                              std::span<const uint8_t> palette, const PcxOptions& options = {});

}  // namespace formats
