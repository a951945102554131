// Streaks eight pixels at a time, the same way on every target. NextRandom is a
// linear congruential generator, so its state k steps on is A[k] * state + C[k]
// (mod 2^32): eight lanes start at the states of the next eight pixels and step
// eight on at a time, giving exactly the numbers the one-pixel loop draws. Each
// target (plain C++, SSE2, AVX2, WebAssembly SIMD) supplies only the eight-lane
// arithmetic; the table and the block loop are shared.
#pragma once
#include <array>
#include <cstdint>

namespace streak {

constexpr int kLanes = 8;
constexpr uint32_t kMultiplier = 1103515245u, kIncrement = 12345u;  // NextRandom's

struct JumpAhead {
  std::array<uint32_t, kLanes + 1> a{}, c{};
  constexpr JumpAhead() {
    a[0] = 1;
    for (int k = 1; k <= kLanes; ++k) {
      a[k] = a[k - 1] * kMultiplier;
      c[k] = c[k - 1] * kMultiplier + kIncrement;
    }
  }
};
inline constexpr JumpAhead kJump;

// A pixel's darkening from a generator state: 10 + NextRandom's value mod 50.
// value / 50 == (value * 5243) >> 18 for every value below 32768, which every
// target can compute in its lanes.
constexpr uint32_t kFiftyReciprocal = 5243;
constexpr int kFiftyShift = 18;

// The whole blocks of count pixels from p on, through the lanes of one target
// (constructed from the generator's state, Darken eight pixels, Step eight states
// on, Last: the state after the block just drawn). Returns the pixels done; the
// rest is the caller's, with the one-pixel loop.
template <class Lanes>
inline int DarkenBlocks(uint8_t* p, int count, uint32_t& state) {
  const int blocks = count / kLanes;
  if (blocks <= 0) return 0;
  Lanes lanes(state);
  for (int b = 0;;) {
    lanes.Darken(p + b * kLanes);
    if (++b == blocks) break;
    lanes.Step();
  }
  state = lanes.Last();
  return blocks * kLanes;
}

// Each target's entry: the whole blocks of count pixels, as DarkenBlocks. A target
// this build lacks has none (see streak.cpp).
int DarkenBlocksLanes(uint8_t* p, int count, uint32_t& state);
int DarkenBlocksSse2(uint8_t* p, int count, uint32_t& state);
int DarkenBlocksAvx2(uint8_t* p, int count, uint32_t& state);
int DarkenBlocksWasmSimd(uint8_t* p, int count, uint32_t& state);

}  // namespace streak
