// A plain PCX decoder for the tests: the body as one stream of codes, the palette
// from the last 768 bytes. It also counts runs that carry over a row end.
#pragma once
#include <cstdint>
#include <vector>

namespace formats {

inline unsigned ReadU16(const std::vector<uint8_t>& f, size_t at) { return f[at] | (f[at + 1] << 8); }

struct DecodedPcx {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;  // 768 bytes as stored (8 bits)
  int runsOverRowEnds = 0;
  size_t bodyEnd = 0;  // offset after the last code used
};

inline DecodedPcx DecodePcx(const std::vector<uint8_t>& f) {
  DecodedPcx d;
  if (f.size() < 128 + 769) return d;
  d.width = static_cast<int>(ReadU16(f, 8) - ReadU16(f, 4) + 1);
  d.height = static_cast<int>(ReadU16(f, 10) - ReadU16(f, 6) + 1);
  const size_t count = static_cast<size_t>(d.width) * static_cast<size_t>(d.height);
  const size_t end = f.size() - 769;  // the body stops before 0x0C and the palette
  size_t at = 128;
  while (d.pixels.size() < count) {
    if (at >= end) return d;
    const uint8_t code = f[at++];
    if (code < 0xC0) {
      d.pixels.push_back(code);
      continue;
    }
    if (at >= end) return d;
    const uint8_t value = f[at++];
    const size_t first = d.pixels.size();
    d.pixels.insert(d.pixels.end(), static_cast<size_t>(code - 0xC0), value);
    if (code > 0xC1 &&
        first / static_cast<size_t>(d.width) != (d.pixels.size() - 1) / static_cast<size_t>(d.width))
      ++d.runsOverRowEnds;
  }
  d.bodyEnd = at;
  d.palette.assign(f.end() - 768, f.end());
  d.ok = d.pixels.size() == count && at == end && f[end] == 0x0C;
  return d;
}

}  // namespace formats
