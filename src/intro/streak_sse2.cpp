// Streak blocks with SSE2, which every x86-64 processor has: two registers of four
// 32-bit states; the darkening is done on 16-bit values and saturating byte
// subtraction (a pixel minus 10..59, stopping at 0).
#include "intro/streak_lanes.h"

#ifdef __SSE2__
#include <emmintrin.h>

#include "intro/streak_x86.h"

namespace streak {
namespace {

// The low 32 bits of each lane's product: SSE2 multiplies only the even lanes.
inline __m128i MulLow32(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

inline __m128i Set4(const std::array<uint32_t, kLanes + 1>& table, int first) {
  return _mm_setr_epi32(int(table[first]), int(table[first + 1]), int(table[first + 2]),
                        int(table[first + 3]));
}

class Sse2Lanes {
 public:
  explicit Sse2Lanes(uint32_t state) {
    const __m128i s = _mm_set1_epi32(int(state));
    low_ = _mm_add_epi32(MulLow32(s, Set4(kJump.a, 1)), Set4(kJump.c, 1));
    high_ = _mm_add_epi32(MulLow32(s, Set4(kJump.a, 5)), Set4(kJump.c, 5));
  }
  void Darken(uint8_t* p) const { DarkenEight(p, low_, high_); }
  void Step() {
    const __m128i stride = _mm_set1_epi32(int(kJump.a[kLanes]));
    const __m128i strideAdd = _mm_set1_epi32(int(kJump.c[kLanes]));
    low_ = _mm_add_epi32(MulLow32(low_, stride), strideAdd);
    high_ = _mm_add_epi32(MulLow32(high_, stride), strideAdd);
  }
  uint32_t Last() const {
    return uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(high_, _MM_SHUFFLE(3, 3, 3, 3))));
  }

 private:
  __m128i low_, high_;
};

}  // namespace

int DarkenBlocksSse2(uint8_t* p, int count, uint32_t& state) {
  return DarkenBlocks<Sse2Lanes>(p, count, state);
}

}  // namespace streak
#endif
