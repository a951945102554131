// The fast streak paths against the one-pixel loop, shared by the unit test and
// the page's build (tests/wasm), which has no test framework.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "intro/streak.h"
#include "intro/timeline.h"

// Every start column (so every tail after the blocks of eight) at every alignment
// of the row in memory, over random pixels, with the generator's state carried on
// from case to case so that many states are met. Empty when the path gives the
// loop's bytes and generator state everywhere, else the first case that differs.
inline std::string StreakPathMismatch(StreakPath path) {
  constexpr int kWidth = 640, kAlignments = 32;
  std::vector<uint8_t> base(kWidth + kAlignments);
  uint32_t s = 99;
  for (uint8_t& p : base) {
    s = s * 1664525u + 1013904223u;
    p = uint8_t(s >> 24);
  }
  const uint32_t saved = RandomState;
  uint32_t fastState = 1, slowState = 1;
  std::string mismatch;
  for (int align = 0; align < kAlignments && mismatch.empty(); ++align) {
    for (int column = 0; column <= kWidth; ++column) {
      std::vector<uint8_t> fast = base, slow = base;
      RandomState = fastState;
      DarkenSpan(path, fast.data() + align, column, kWidth);
      fastState = RandomState;
      RandomState = slowState;
      DarkenSpan(StreakPath::kOneByOne, slow.data() + align, column, kWidth);
      slowState = RandomState;
      const char* what = fastState != slowState            ? "generator state"
                         : fast != slow                    ? "pixels"
                         : column < kWidth && fast == base ? "nothing drawn"
                                                           : nullptr;
      if (what) {
        mismatch = std::string(what) + " at alignment " + std::to_string(align) + ", column " +
                   std::to_string(column);
        break;
      }
    }
  }
  RandomState = saved;
  return mismatch;
}
