/*
 * Per-row pixel kernels, each with a plain scalar loop and, in a WebAssembly SIMD build, a form
 * that handles 16 bytes at a time and passes the rest of the row (fewer than 16) to the plain
 * loop; HasVectorPaths reports which build is in use. The plain loops take __restrict pointers, so
 * callers must pass ranges that share no byte; in BlendInPlace, d itself serves as the background.
 * TranslateTwice has only a byte loop, kept from vectorising on GCC.
 */
#include "effects/rows.h"

#include <cstring>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace rows {

namespace {

// The same arithmetic as the compositing blend, so the vector forms and the row loops produce
// identical bytes.
inline uint8_t Blend(unsigned w, unsigned image, unsigned background) {
  return static_cast<uint8_t>((w * image + (256 - w) * background) >> 8);
}

}  // namespace

void BlendApartPlain(const uint8_t* __restrict weights, const uint8_t* __restrict image,
                     const uint8_t* __restrict background, uint8_t* __restrict d, ptrdiff_t n) {
  // Without a branch (a mask keeps the old byte where the weight is 0), so that
  // compilers vectorise it.
  for (ptrdiff_t i = 0; i < n; ++i) {
    // keep is all ones exactly where the weight is 0, so the OR below picks the old d byte there
    // and the blend everywhere else.
    const uint8_t keep = weights[i] == 0 ? 0xFF : 0x00;
    d[i] = static_cast<uint8_t>((Blend(weights[i], image[i], background[i]) & ~keep) | (d[i] & keep));
  }
}

void BlendInPlacePlain(const uint8_t* __restrict weights, const uint8_t* __restrict image,
                       uint8_t* __restrict d, ptrdiff_t n) {
  // No mask is needed: with weight 0 the result is (256 * d) >> 8 = d.
  for (ptrdiff_t i = 0; i < n; ++i) d[i] = Blend(weights[i], image[i], d[i]);
}

void DoublePixelsPlain(const uint8_t* __restrict in, uint8_t* __restrict out, ptrdiff_t n, ptrdiff_t pitch) {
  // Each input byte fills two output bytes, and the finished 2n-byte row is then copied one pitch
  // down; memcpy requires pitch >= 2n so that the two rows do not overlap.
  for (ptrdiff_t x = 0; x < n; ++x) out[2 * x] = out[2 * x + 1] = in[x];
  std::memcpy(out + pitch, out, static_cast<size_t>(2 * n));
}

void RadialLookupPlain(const uint8_t* __restrict depth, const uint8_t* __restrict angle,
                       const uint8_t* __restrict shade, const uint8_t* __restrict texture, uint8_t turn,
                       uint8_t travel, uint8_t* __restrict out, ptrdiff_t n) {
  for (ptrdiff_t x = 0; x < n; ++x) {
    // Twice the angle plus turn, modulo 256: angle 200 with turn 10 gives 410 - 256 = 154.
    const uint8_t u = static_cast<uint8_t>(2 * angle[x] + turn);
    const uint8_t v = static_cast<uint8_t>(depth[x] + travel);
    // The shade for the depth is added to the texel, and the sum wraps modulo 256.
    out[x] = static_cast<uint8_t>(shade[depth[x]] + texture[v * 256 + u]);
  }
}

// GCC would gather sixteen loads into vectors for each two stores of sixteen, at
// more than twice the cost of storing each byte as it comes.
#if defined(__GNUC__) && !defined(__clang__)
#define PIM_BYTE_BY_BYTE __attribute__((optimize("no-tree-vectorize")))
#else
#define PIM_BYTE_BY_BYTE
#endif

PIM_BYTE_BY_BYTE void TranslateTwice(const uint8_t* __restrict shown, const uint8_t* __restrict next,
                                     uint8_t* __restrict bytes, uint8_t* __restrict out, ptrdiff_t n) {
  for (ptrdiff_t k = 0; k < n; ++k) {
    // Both tables read the same old byte: out gets its shown mapping, and bytes is overwritten
    // with its next mapping for the following pass.
    const uint8_t b = bytes[k];
    out[k] = shown[b];
    bytes[k] = next[b];
  }
}

#ifdef __wasm_simd128__

// Sixteen pixels at a time; the rest of a row goes through the plain loop.

bool HasVectorPaths() { return true; }

namespace {

// The blend of 16 pixels in 16-bit lanes: w * image + (256 - w) * background is
// background * 256 + w * image - w * background, at most 255 * 256, so it never
// leaves 16 bits; its high bytes are the result.
inline v128_t Blend16(v128_t w, v128_t image, v128_t background) {
  const v128_t zero = wasm_i32x4_const_splat(0);
  // Shuffling a zero byte below each background byte gives background * 256 in each 16-bit lane
  // with no multiply.
  const v128_t lo = wasm_i16x8_sub(wasm_i16x8_add(wasm_i8x16_shuffle(zero, background, 0, 16, 0, 17, 0, 18, 0,
                                                                     19, 0, 20, 0, 21, 0, 22, 0, 23),
                                                  wasm_u16x8_extmul_low_u8x16(w, image)),
                                   wasm_u16x8_extmul_low_u8x16(w, background));
  const v128_t hi = wasm_i16x8_sub(wasm_i16x8_add(wasm_i8x16_shuffle(zero, background, 0, 24, 0, 25, 0, 26, 0,
                                                                     27, 0, 28, 0, 29, 0, 30, 0, 31),
                                                  wasm_u16x8_extmul_high_u8x16(w, image)),
                                   wasm_u16x8_extmul_high_u8x16(w, background));
  // In little-endian 16-bit lanes the odd bytes are the high halves, so picking them is the >> 8.
  return wasm_i8x16_shuffle(lo, hi, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
}

}  // namespace

void BlendApart(const uint8_t* weights, const uint8_t* image, const uint8_t* background, uint8_t* d,
                ptrdiff_t n) {
  ptrdiff_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const v128_t w = wasm_v128_load(weights + i);
    const v128_t mixed = Blend16(w, wasm_v128_load(image + i), wasm_v128_load(background + i));
    // bitselect takes the old d bits where keep is set (weight 0) and the blended bits elsewhere,
    // matching the plain loop's mask.
    const v128_t keep = wasm_i8x16_eq(w, wasm_i32x4_const_splat(0));
    wasm_v128_store(d + i, wasm_v128_bitselect(wasm_v128_load(d + i), mixed, keep));
  }
  // The tail after the last full 16 bytes; it can be empty.
  BlendApartPlain(weights + i, image + i, background + i, d + i, n - i);
}

void BlendInPlace(const uint8_t* weights, const uint8_t* image, uint8_t* d, ptrdiff_t n) {
  ptrdiff_t i = 0;
  for (; i + 16 <= n; i += 16) {
    wasm_v128_store(d + i,
                    Blend16(wasm_v128_load(weights + i), wasm_v128_load(image + i), wasm_v128_load(d + i)));
  }
  // The same tail handling as BlendApart; a weight of 0 needs no mask here, as in the plain loop.
  BlendInPlacePlain(weights + i, image + i, d + i, n - i);
}

void DoublePixels(const uint8_t* in, uint8_t* out, ptrdiff_t n, ptrdiff_t pitch) {
  ptrdiff_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const v128_t p = wasm_v128_load(in + x);
    const v128_t lo = wasm_i8x16_shuffle(p, p, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    const v128_t hi = wasm_i8x16_shuffle(p, p, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
    uint8_t* o = out + 2 * x;
    wasm_v128_store(o, lo);
    wasm_v128_store(o + 16, hi);
    // The same two vectors go to the next row, in place of the plain loop's memcpy.
    wasm_v128_store(o + pitch, lo);
    wasm_v128_store(o + pitch + 16, hi);
  }
  // Only a partial group remains; the guard skips the call when n is a multiple of 16.
  if (x < n) DoublePixelsPlain(in + x, out + 2 * x, n - x, pitch);
}

void RadialLookup(const uint8_t* depth, const uint8_t* angle, const uint8_t* shade, const uint8_t* texture,
                  uint8_t turn, uint8_t travel, uint8_t* out, ptrdiff_t n) {
  const v128_t turns = wasm_i8x16_splat(static_cast<int8_t>(turn));
  const v128_t travels = wasm_i8x16_splat(static_cast<int8_t>(travel));
  ptrdiff_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const v128_t d = wasm_v128_load(depth + x);
    const v128_t a = wasm_v128_load(angle + x);
    // Lane additions wrap modulo 256, as the uint8_t casts in the plain loop do.
    const v128_t u = wasm_i8x16_add(wasm_i8x16_add(a, a), turns);
    const v128_t v = wasm_i8x16_add(d, travels);
    // Texel offsets v * 256 + u: u's byte and v's byte side by side in 16 bits.
    const v128_t lo = wasm_i8x16_shuffle(u, v, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const v128_t hi = wasm_i8x16_shuffle(u, v, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    // Only the loads are done one by one.
    uint8_t t[16], s[16];
#define PIM_TEXEL(k)                                  \
  t[k] = texture[wasm_u16x8_extract_lane(lo, k)];     \
  t[k + 8] = texture[wasm_u16x8_extract_lane(hi, k)]; \
  s[k] = shade[wasm_u8x16_extract_lane(d, k)];        \
  s[k + 8] = shade[wasm_u8x16_extract_lane(d, k + 8)];
    // The lookups are scalar; only the index arithmetic and the final add run 16 lanes wide.
    PIM_TEXEL(0)
    PIM_TEXEL(1)
    PIM_TEXEL(2)
    PIM_TEXEL(3)
    PIM_TEXEL(4) PIM_TEXEL(5) PIM_TEXEL(6) PIM_TEXEL(7)
#undef PIM_TEXEL
        wasm_v128_store(out + x, wasm_i8x16_add(wasm_v128_load(s), wasm_v128_load(t)));
  }
  // The last n mod 16 pixels take the plain loop.
  RadialLookupPlain(depth + x, angle + x, shade, texture, turn, travel, out + x, n - x);
}

#else

// The plain loops alone serve every call in this build.
bool HasVectorPaths() { return false; }

void BlendApart(const uint8_t* weights, const uint8_t* image, const uint8_t* background, uint8_t* d,
                ptrdiff_t n) {
  BlendApartPlain(weights, image, background, d, n);
}
void BlendInPlace(const uint8_t* weights, const uint8_t* image, uint8_t* d, ptrdiff_t n) {
  BlendInPlacePlain(weights, image, d, n);
}
void DoublePixels(const uint8_t* in, uint8_t* out, ptrdiff_t n, ptrdiff_t pitch) {
  DoublePixelsPlain(in, out, n, pitch);
}
void RadialLookup(const uint8_t* depth, const uint8_t* angle, const uint8_t* shade, const uint8_t* texture,
                  uint8_t turn, uint8_t travel, uint8_t* out, ptrdiff_t n) {
  RadialLookupPlain(depth, angle, shade, texture, turn, travel, out, n);
}

#endif

}  // namespace rows
