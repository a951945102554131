// The row loops' vector paths against their plain loops, shared by the unit test
// and the page's build (tests/wasm), which has no test framework.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "effects/rows.h"
#include "unit/effects/noise.h"

namespace row_paths {

using effects_test::Noise;

// Buffers for one case: inputs a, b and c and the output, each with room for
// every alignment and start column. The weights (a) are 0 in about a quarter of
// the places and 255 in a few, so both ends of the blend are met.
struct Buffers {
  static constexpr int kRow = 700, kPitch = 1536, kSize = 2 * kPitch + 64;
  std::vector<uint8_t> a = Noise(1, kSize), b = Noise(2, kSize), c = Noise(3, kSize), out = Noise(4, kSize);
  Buffers() {
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] % 4 == 0) a[i] = 0;
      if (a[i] % 16 == 1) a[i] = 255;
    }
  }
};

// One row loop run on buffers: p.a, p.b, p.c from offset `in`, p.out from `at`, n
// pixels; `fast` picks the vector path or the plain loop.
using Run = std::function<void(Buffers& p, int in, int at, int n, bool fast)>;

struct Path {
  const char* name;
  Run run;
};

inline std::vector<Path> Paths() {
  return {
      {"blend apart",
       [](Buffers& p, int in, int at, int n, bool fast) {
         (fast ? rows::BlendApart : rows::BlendApartPlain)(&p.a[in], &p.b[in], &p.c[in], &p.out[at], n);
       }},
      {"blend in place",
       [](Buffers& p, int in, int at, int n, bool fast) {
         (fast ? rows::BlendInPlace : rows::BlendInPlacePlain)(&p.a[in], &p.b[in], &p.out[at], n);
       }},
      {"double pixels",
       [](Buffers& p, int in, int at, int n, bool fast) {
         (fast ? rows::DoublePixels : rows::DoublePixelsPlain)(&p.a[in], &p.out[at], n, Buffers::kPitch);
       }},
      {"radial lookup",
       [](Buffers& p, int in, int at, int n, bool fast) {
         const uint8_t turn = static_cast<uint8_t>(in * 37 + n), travel = static_cast<uint8_t>(at * 11 + n);
         static const std::vector<uint8_t> texture = Noise(5, 65536);
         (fast ? rows::RadialLookup : rows::RadialLookupPlain)(&p.a[in], &p.b[in], p.c.data(), texture.data(),
                                                               turn, travel, &p.out[at], n);
       }},
  };
}

// Every length from 0 to past two vectors and whole rows, at every alignment of
// input and output (apart and together) and every start column in the first
// vectors. Empty when the vector path gives the plain loop's bytes everywhere, else
// the first case that differs.
inline std::string Mismatch(const Path& path) {
  const Buffers base;
  Buffers fast, plain;
  std::vector<int> lengths;
  for (int n = 0; n <= 40; ++n) lengths.push_back(n);
  for (int n : {63, 64, 65, 319, 320, 640, Buffers::kRow - 64}) lengths.push_back(n);
  for (int align = 0; align < 16; ++align) {
    for (int skew : {0, 5, 11}) {  // the output's alignment relative to the input's
      for (int column = 0; column < 48; column += (column < 17 ? 1 : 15)) {
        for (int n : lengths) {
          const int in = align + column, at = (align + skew) % 16 + column;
          fast.out = base.out;
          plain.out = base.out;
          path.run(fast, in, at, n, true);
          path.run(plain, in, at, n, false);
          if (fast.out != plain.out) {
            return std::string(path.name) + ": differs at alignment " + std::to_string(align) + ", skew " +
                   std::to_string(skew) + ", column " + std::to_string(column) + ", length " +
                   std::to_string(n);
          }
        }
      }
    }
  }
  if (fast.a != base.a || fast.b != base.b || fast.c != base.c)
    return std::string(path.name) + ": wrote its input";
  return {};
}

}  // namespace row_paths
