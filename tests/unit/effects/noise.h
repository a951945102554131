// Repeatable bytes for the effects' tests, shared with the page's build (tests/wasm):
// the same seed gives the same bytes everywhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace effects_test {

// `size` bytes, each the top byte of a linear congruential generator started at `seed`.
inline std::vector<uint8_t> Noise(uint32_t seed, size_t size) {
  std::vector<uint8_t> out(size);
  uint32_t s = seed;
  for (uint8_t& b : out) {
    s = s * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(s >> 24);
  }
  return out;
}

}  // namespace effects_test
