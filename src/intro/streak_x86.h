// The x86 targets' shared last step: eight generator states (four in each register)
// become eight pixels darkened. Internal to each file that includes it, since the
// files are compiled for different instruction sets.
#pragma once
#include <emmintrin.h>

#include <cstdint>

#include "intro/streak_lanes.h"

namespace streak {
namespace {

inline void DarkenEight(uint8_t* p, __m128i low, __m128i high) {
  const __m128i low15 = _mm_set1_epi32(0x7FFF);
  // The generator's values (below 32768) as eight 16-bit lanes.
  const __m128i value = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(low, 16), low15),
                                        _mm_and_si128(_mm_srli_epi32(high, 16), low15));
  const __m128i quotient =
      _mm_srli_epi16(_mm_mulhi_epu16(value, _mm_set1_epi16(short(kFiftyReciprocal))), kFiftyShift - 16);
  const __m128i amount =
      _mm_add_epi16(_mm_sub_epi16(value, _mm_mullo_epi16(quotient, _mm_set1_epi16(50))), _mm_set1_epi16(10));
  const __m128i pixels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_subs_epu8(pixels, _mm_packus_epi16(amount, amount)));
}

}  // namespace
}  // namespace streak
