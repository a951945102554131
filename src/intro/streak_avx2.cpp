// Streak blocks with AVX2: the eight states in one register, stepped with one
// multiply-add; the darkening is the SSE2 files'. This file alone is compiled for
// AVX2 (the build adds the flag on x86); streak.cpp calls it only where the
// processor has it.
#include "intro/streak_lanes.h"

#ifdef __AVX2__
#include <immintrin.h>

#include "intro/streak_x86.h"

namespace streak {
namespace {

inline __m256i Set8(const std::array<uint32_t, kLanes + 1>& table) {
  return _mm256_setr_epi32(int(table[1]), int(table[2]), int(table[3]), int(table[4]), int(table[5]),
                           int(table[6]), int(table[7]), int(table[8]));
}

class Avx2Lanes {
 public:
  explicit Avx2Lanes(uint32_t state)
      : states_(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(int(state)), Set8(kJump.a)),
                                 Set8(kJump.c))) {}
  void Darken(uint8_t* p) const {
    DarkenEight(p, _mm256_castsi256_si128(states_), _mm256_extracti128_si256(states_, 1));
  }
  void Step() {
    states_ = _mm256_add_epi32(_mm256_mullo_epi32(states_, _mm256_set1_epi32(int(kJump.a[kLanes]))),
                               _mm256_set1_epi32(int(kJump.c[kLanes])));
  }
  uint32_t Last() const { return uint32_t(_mm256_extract_epi32(states_, 7)); }

 private:
  __m256i states_;
};

}  // namespace

int DarkenBlocksAvx2(uint8_t* p, int count, uint32_t& state) {
  return DarkenBlocks<Avx2Lanes>(p, count, state);
}

}  // namespace streak
#endif
