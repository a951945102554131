// Streak blocks with WebAssembly SIMD (the page's build, -msimd128): two vectors
// of four 32-bit states; the darkening narrows them to bytes and subtracts with
// saturation (a pixel minus 10..59, stopping at 0).
#include "intro/streak_lanes.h"

#ifdef __wasm_simd128__
#include <wasm_simd128.h>

namespace streak {
namespace {

inline v128_t Make4(const std::array<uint32_t, kLanes + 1>& table, int first) {
  return wasm_u32x4_make(table[first], table[first + 1], table[first + 2], table[first + 3]);
}

// 10 + value mod 50 for four states, in 32-bit lanes.
inline v128_t Amounts(v128_t states) {
  const v128_t value = wasm_v128_and(wasm_u32x4_shr(states, 16), wasm_u32x4_const_splat(0x7FFF));
  const v128_t quotient =
      wasm_u32x4_shr(wasm_i32x4_mul(value, wasm_u32x4_const_splat(kFiftyReciprocal)), kFiftyShift);
  return wasm_i32x4_add(wasm_i32x4_sub(value, wasm_i32x4_mul(quotient, wasm_u32x4_const_splat(50))),
                        wasm_u32x4_const_splat(10));
}

class WasmLanes {
 public:
  explicit WasmLanes(uint32_t state) {
    const v128_t s = wasm_u32x4_splat(state);
    low_ = wasm_i32x4_add(wasm_i32x4_mul(s, Make4(kJump.a, 1)), Make4(kJump.c, 1));
    high_ = wasm_i32x4_add(wasm_i32x4_mul(s, Make4(kJump.a, 5)), Make4(kJump.c, 5));
  }
  void Darken(uint8_t* p) const {
    const v128_t amount16 = wasm_u16x8_narrow_i32x4(Amounts(low_), Amounts(high_));
    const v128_t amount8 = wasm_u8x16_narrow_i16x8(amount16, amount16);
    const v128_t pixels = wasm_v128_load64_zero(p);
    wasm_v128_store64_lane(p, wasm_u8x16_sub_sat(pixels, amount8), 0);
  }
  void Step() {
    const v128_t stride = wasm_u32x4_splat(kJump.a[kLanes]);
    const v128_t strideAdd = wasm_u32x4_splat(kJump.c[kLanes]);
    low_ = wasm_i32x4_add(wasm_i32x4_mul(low_, stride), strideAdd);
    high_ = wasm_i32x4_add(wasm_i32x4_mul(high_, stride), strideAdd);
  }
  uint32_t Last() const { return wasm_u32x4_extract_lane(high_, 3); }

 private:
  v128_t low_, high_;
};

}  // namespace

int DarkenBlocksWasmSimd(uint8_t* p, int count, uint32_t& state) {
  return DarkenBlocks<WasmLanes>(p, count, state);
}

}  // namespace streak
#endif
