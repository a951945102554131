// The page's memcmp: the C library's compares four bytes at a time, which made the
// display memory's change test (a whole bank compared each frame) cost as much as
// drawing the frame. This one compares 32 bytes at a time in WebAssembly SIMD and
// leaves the first difference to the byte loop, so its results are the same.
#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>

extern "C" int memcmp(const void* a, const void* b, size_t n) {
  const uint8_t* l = static_cast<const uint8_t*>(a);
  const uint8_t* r = static_cast<const uint8_t*>(b);
  for (; n >= 32; n -= 32, l += 32, r += 32) {
    const v128_t apart = wasm_v128_or(wasm_v128_xor(wasm_v128_load(l), wasm_v128_load(r)),
                                      wasm_v128_xor(wasm_v128_load(l + 16), wasm_v128_load(r + 16)));
    if (wasm_v128_any_true(apart)) break;
  }
  for (; n >= 16; n -= 16, l += 16, r += 16) {
    if (wasm_v128_any_true(wasm_v128_xor(wasm_v128_load(l), wasm_v128_load(r)))) break;
  }
  for (; n > 0 && *l == *r; --n, ++l, ++r) {
  }
  return n > 0 ? *l - *r : 0;
}
