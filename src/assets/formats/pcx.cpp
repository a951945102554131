/*
 * Builds a 256-colour PCX file in memory. WritePcx checks the sizes, fills a zeroed 128-byte
 * header, appends the run-length body from EncodePcxRle, then the 0x0C marker and the 768-byte
 * palette. By default EncodePcxRle is given the row length, so no run crosses a row end.
 */
#include "assets/formats/pcx.h"

#include <algorithm>
#include <stdexcept>

namespace formats {

std::vector<uint8_t> EncodePcxRle(std::span<const uint8_t> pixels, size_t rowLength) {
  std::vector<uint8_t> out;
  out.reserve(pixels.size() / 2);
  size_t i = 0;
  while (i < pixels.size()) {
    const uint8_t v = pixels[i];
    size_t limit = pixels.size();
    // The run may not pass the end of the current row. For example, with rowLength 320 and i = 630
    // the limit is (1 + 1) × 320 = 640.
    if (rowLength > 0) limit = std::min(limit, (i / rowLength + 1) * rowLength);
    size_t n = 1;
    while (n < 63 && i + n < limit && pixels[i + n] == v) ++n;
    // A lone value of 0xC0 or above would be read as a count byte, so it is written as a run of
    // one. For example, 0xC5 becomes C1 C5.
    if (n == 1 && v < 0xC0) {
      out.push_back(v);
    } else {
      out.push_back(static_cast<uint8_t>(0xC0 + n));
      out.push_back(v);
    }
    i += n;
  }
  return out;
}

std::vector<uint8_t> WritePcx(int width, int height, std::span<const uint8_t> pixels,
                              std::span<const uint8_t> palette, const PcxOptions& options) {
  if (width < 1 || height < 1 || width > 65536 || height > 65536)
    throw std::invalid_argument("picture size out of range");
  if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    throw std::invalid_argument("pixels must be width x height bytes");
  if (palette.size() != 768) throw std::invalid_argument("palette must be 768 bytes");
  const unsigned xMax = options.xMin + static_cast<unsigned>(width) - 1;
  const unsigned yMax = options.yMin + static_cast<unsigned>(height) - 1;
  // The corner fields are 16 bits wide. For example, xMin 10 with width 65530 gives xMax 65539,
  // which throws.
  if (xMax > 0xFFFF || yMax > 0xFFFF) throw std::invalid_argument("corner out of range");

  // Zero-filled, so the header fields not set below stay zero.
  std::vector<uint8_t> out(128, 0);
  auto u16 = [&](size_t at, unsigned v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  out[0] = 0x0A;  // manufacturer
  out[1] = 5;     // version with a 256-colour palette
  out[2] = 1;     // run-length encoding
  out[3] = 8;     // bits per pixel
  u16(4, options.xMin);
  u16(6, options.yMin);
  u16(8, xMax);
  u16(10, yMax);
  u16(12, 72);  // resolution, informative only
  u16(14, 72);
  out[65] = 1;                                     // planes
  u16(66, static_cast<unsigned>(width) & 0xFFFF);  // bytes per line
  u16(68, 1);                                      // palette is colour
  u16(70, static_cast<unsigned>(width) & 0xFFFF);
  u16(72, static_cast<unsigned>(height) & 0xFFFF);

  const std::vector<uint8_t> body =
      EncodePcxRle(pixels, options.runsAcrossRows ? 0 : static_cast<size_t>(width));
  out.insert(out.end(), body.begin(), body.end());
  out.push_back(0x0C);
  out.insert(out.end(), palette.begin(), palette.end());
  return out;
}

}  // namespace formats
