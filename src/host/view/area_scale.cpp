#include "host/view/area_scale.h"

#include <cstring>
#include <vector>

#include "host/view/area_axis.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scale {

// Both passes keep 8-bit values: where one source pixel covers an output pixel
// whole the value is copied, else it is (sum of value * weight + half) >> shift.
void AreaScalePlain(const Source& source, const uint32_t* pixels, int pitch, uint32_t* origin, int outPitch,
                    const Rect& box) {
  const AreaAxis across = MakeAreaAxis(source.width, box.width);
  const AreaAxis down = MakeAreaAxis(source.height, box.height);
  std::vector<uint32_t> rows(static_cast<size_t>(source.height) * box.width);
  for (int y = 0; y < source.height; ++y) {
    const uint32_t* src = pixels + static_cast<size_t>(y) * pitch;
    uint32_t* dst = rows.data() + static_cast<size_t>(y) * box.width;
    for (int x = 0; x < box.width; ++x) {
      const AreaTap* tap = &across.taps[across.first[x]];
      const int n = across.count[x];
      if (n == 1) {
        dst[x] = src[tap->source];
        continue;
      }
      uint32_t value = 0;
      for (int c = 0; c < 32; c += 8) {
        uint32_t sum = kAreaOne / 2;
        for (int t = 0; t < n; ++t) sum += ((src[tap[t].source] >> c) & 0xFF) * uint32_t(tap[t].weight);
        value |= (sum >> kAreaShift) << c;
      }
      dst[x] = value;
    }
  }
  const int bytes = box.width * 4;
  for (int y = 0; y < box.height; ++y) {
    const AreaTap* tap = &down.taps[down.first[y]];
    const int n = down.count[y];
    uint32_t* out = origin + static_cast<size_t>(y) * outPitch;
    if (n == 1) {
      std::memcpy(out, rows.data() + static_cast<size_t>(tap->source) * box.width,
                  static_cast<size_t>(bytes));
      continue;
    }
    uint8_t* dst = reinterpret_cast<uint8_t*>(out);
    for (int x = 0; x < bytes; ++x) {
      uint32_t sum = kAreaOne / 2;
      for (int t = 0; t < n; ++t)
        sum += uint32_t(reinterpret_cast<const uint8_t*>(rows.data() +
                                                         static_cast<size_t>(tap[t].source) * box.width)[x]) *
               uint32_t(tap[t].weight);
      dst[x] = static_cast<uint8_t>(sum >> kAreaShift);
    }
  }
}

namespace {

// Enlarging (the window is never smaller than the screen but for a tiny window),
// every output position lies on one source pixel or straddles two neighbours: the
// fast path keeps exactly that case, as a pair of taps with both weights in one
// word (second << 16 | first, a second weight of 0 meaning a plain copy), which is
// the pair of 16-bit factors a multiply-add of interleaved bytes takes.
struct TapPair {
  int first, second;
  uint32_t weights;
};

bool ToPairs(const AreaAxis& axis, std::vector<TapPair>* pairs) {
  pairs->resize(axis.first.size());
  for (size_t j = 0; j < axis.first.size(); ++j) {
    const AreaTap* tap = &axis.taps[axis.first[j]];
    if (axis.count[j] > 2) return false;
    if (axis.count[j] == 1)
      (*pairs)[j] = {tap[0].source, tap[0].source, uint32_t(kAreaOne)};
    else
      (*pairs)[j] = {tap[0].source, tap[1].source, uint32_t(tap[0].weight) | uint32_t(tap[1].weight) << 16};
  }
  return true;
}

// The pairs for the last sizes seen: the window keeps its size for many frames.
struct Plan {
  int sourceWidth = 0, sourceHeight = 0, boxWidth = 0, boxHeight = 0;
  bool pairs = false;
  std::vector<TapPair> across, down;
  std::vector<uint32_t> rows[2];  // horizontal passes of two neighbouring source rows
  int rowOf[2] = {-1, -1};
};

Plan& PlanFor(const Source& source, const Rect& box) {
  // Never destroyed: the window's last present can come from an exit handler, after
  // the thread's own objects are gone.
  thread_local Plan& plan = *new Plan;
  if (plan.sourceWidth != source.width || plan.sourceHeight != source.height || plan.boxWidth != box.width ||
      plan.boxHeight != box.height) {
    plan.sourceWidth = source.width;
    plan.sourceHeight = source.height;
    plan.boxWidth = box.width;
    plan.boxHeight = box.height;
    plan.pairs = ToPairs(MakeAreaAxis(source.width, box.width), &plan.across) &&
                 ToPairs(MakeAreaAxis(source.height, box.height), &plan.down);
    for (auto& row : plan.rows) row.assign(static_cast<size_t>(box.width), 0);
  }
  plan.rowOf[0] = plan.rowOf[1] = -1;  // the source changes from call to call
  return plan;
}

uint32_t BlendPlain(uint32_t a, uint32_t b, uint32_t weights) {
  const uint32_t wa = weights & 0xFFFF, wb = weights >> 16;
  uint32_t value = 0;
  for (int c = 0; c < 32; c += 8)
    value |= ((((a >> c) & 0xFF) * wa + ((b >> c) & 0xFF) * wb + kAreaOne / 2) >> kAreaShift) << c;
  return value;
}

#if defined(__SSE2__)

// Four channel sums of a pixel pair: bytes interleaved a0 b0 a1 b1 .. widened to
// 16 bits, times (wa, wb), added pairwise in 32 bits (at most 255 * 2^14: exact).
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t weights) {
  const __m128i pair = _mm_unpacklo_epi8(
      _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b))), _mm_setzero_si128());
  __m128i sum = _mm_madd_epi16(pair, _mm_set1_epi32(int(weights)));
  sum = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(kAreaOne / 2)), kAreaShift);
  sum = _mm_packs_epi32(sum, sum);
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
}

inline __m128i BlendQuarter(__m128i interleaved, __m128i weights, __m128i half) {
  return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(interleaved, weights), half), kAreaShift);
}

void BlendRows(const uint8_t* a, const uint8_t* b, uint32_t weights, uint8_t* out, int bytes) {
  const __m128i w = _mm_set1_epi32(int(weights)), half = _mm_set1_epi32(kAreaOne / 2),
                zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i lo = _mm_unpacklo_epi8(va, vb), hi = _mm_unpackhi_epi8(va, vb);
    const __m128i s0 = BlendQuarter(_mm_unpacklo_epi8(lo, zero), w, half);
    const __m128i s1 = BlendQuarter(_mm_unpackhi_epi8(lo, zero), w, half);
    const __m128i s2 = BlendQuarter(_mm_unpacklo_epi8(hi, zero), w, half);
    const __m128i s3 = BlendQuarter(_mm_unpackhi_epi8(hi, zero), w, half);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3)));
  }
  for (; i < bytes; i += 4) {
    uint32_t pa, pb;
    std::memcpy(&pa, a + i, 4);
    std::memcpy(&pb, b + i, 4);
    const uint32_t v = BlendPlain(pa, pb, weights);
    std::memcpy(out + i, &v, 4);
  }
}

#else

inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t weights) { return BlendPlain(a, b, weights); }

void BlendRows(const uint8_t* a, const uint8_t* b, uint32_t weights, uint8_t* out, int bytes) {
  const uint32_t wa = weights & 0xFFFF, wb = weights >> 16;
  for (int i = 0; i < bytes; ++i)
    out[i] = static_cast<uint8_t>((uint32_t(a[i]) * wa + uint32_t(b[i]) * wb + kAreaOne / 2) >> kAreaShift);
}

#endif

void HorizontalRow(const uint32_t* src, const TapPair* pairs, int width, uint32_t* out) {
  for (int x = 0; x < width; ++x) {
    const TapPair& t = pairs[x];
    out[x] = (t.weights >> 16) == 0 ? src[t.first] : Blend(src[t.first], src[t.second], t.weights);
  }
}

// The horizontal pass of source row y, kept in one of two rows by y's parity (the
// two taps of an output row are neighbours, so they never share one).
const uint32_t* SourceRow(Plan& plan, const uint32_t* pixels, int pitch, int y) {
  const int slot = y & 1;
  if (plan.rowOf[slot] != y) {
    HorizontalRow(pixels + static_cast<size_t>(y) * pitch, plan.across.data(), plan.boxWidth,
                  plan.rows[slot].data());
    plan.rowOf[slot] = y;
  }
  return plan.rows[slot].data();
}

}  // namespace

// Each output row is written once, from the horizontal passes of the one or two
// source rows under it, which stay in the cache while the rows that use them are
// made.
void AreaScale(const Source& source, const uint32_t* pixels, int pitch, uint32_t* origin, int outPitch,
               const Rect& box) {
  Plan& plan = PlanFor(source, box);
  if (!plan.pairs) {
    AreaScalePlain(source, pixels, pitch, origin, outPitch, box);
    return;
  }
  const int bytes = box.width * 4;
  for (int y = 0; y < box.height; ++y) {
    const TapPair& t = plan.down[y];
    uint32_t* out = origin + static_cast<size_t>(y) * outPitch;
    const uint32_t* a = SourceRow(plan, pixels, pitch, t.first);
    if ((t.weights >> 16) == 0) {
      std::memcpy(out, a, static_cast<size_t>(bytes));
      continue;
    }
    const uint32_t* b = SourceRow(plan, pixels, pitch, t.second);
    BlendRows(reinterpret_cast<const uint8_t*>(a), reinterpret_cast<const uint8_t*>(b), t.weights,
              reinterpret_cast<uint8_t*>(out), bytes);
  }
}

}  // namespace scale
