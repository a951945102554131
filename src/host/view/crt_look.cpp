#include "host/view/crt_look.h"

#include <cstddef>
#include <vector>

namespace scale {
namespace {

// One row's multipliers, per byte of the row (of 256): 16-bit products, so that the
// loop that uses them becomes vector code on any x86-64.
std::vector<uint16_t> RowMultipliers(int width, int row) {
  std::vector<uint16_t> m(static_cast<size_t>(width) * 4);
  for (int x = 0; x < width; ++x) {
    const int favoured = 2 - x % 3;  // byte of red, green, blue in 0xAARRGGBB (little-endian: B G R A)
    for (int c = 0; c < 4; ++c) {
      const int mask = (c == 3 || c == favoured) ? 256 : kCrtMask;
      m[static_cast<size_t>(x) * 4 + c] = static_cast<uint16_t>((c == 3 ? 256 : row) * mask / 256);
    }
  }
  return m;
}

void Apply(uint8_t* bytes, const uint16_t* m, int count) {
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((uint16_t(bytes[i]) * m[i]) >> 8);
}

}  // namespace

bool ApplyCrtLook(uint32_t* pixels, int width, int height, int pitch, int factor) {
  if (factor < 2) return false;
  const std::vector<uint16_t> lit = RowMultipliers(width, 256), scan = RowMultipliers(width, kCrtScanline);
  for (int y = 0; y < height; ++y) {
    const std::vector<uint16_t>& m = y % factor == factor - 1 ? scan : lit;
    Apply(reinterpret_cast<uint8_t*>(pixels + static_cast<size_t>(y) * pitch), m.data(), width * 4);
  }
  return true;
}

}  // namespace scale
