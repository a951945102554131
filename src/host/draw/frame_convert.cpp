// Display memory through the colour table into ARGB pixels: a 256-entry table, looked
// up eight pixels at a time with AVX2 where the processor has it.
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "host/draw/frame_convert.h"
#include "pc/vga.h"

namespace host {
namespace {

void BuildLut(const uint8_t* colourTable, uint32_t* lut) {
  for (int i = 0; i < 256; ++i) {
    lut[i] = 0xFF000000u | uint32_t(pc::DacLevel8(colourTable[i * 3])) << 16 |
             uint32_t(pc::DacLevel8(colourTable[i * 3 + 1])) << 8 | pc::DacLevel8(colourTable[i * 3 + 2]);
  }
}

// GCC's vectoriser turns this table lookup into slow emulated gathers (about 1.35x
// slower than the plain loop); clang leaves it alone.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-vectorize")))
#endif
void ConvertRowsScalar(const uint8_t* indexed, const uint32_t* lut, uint32_t* argb, int pitchPixels,
                       int rows) {
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = indexed + y * pc::kScreenWidth;
    uint32_t* out = argb + y * pitchPixels;
    for (int x = 0; x < pc::kScreenWidth; ++x) out[x] = lut[in[x]];
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define PIM_HAVE_AVX2_PATH 1
// Eight table look-ups per gather; the table (1 KB) stays in the first-level cache.
__attribute__((target("avx2"))) void ConvertRowsAvx2(const uint8_t* indexed, const uint32_t* lut,
                                                     uint32_t* argb, int pitchPixels, int rows) {
  static_assert(pc::kScreenWidth % 32 == 0);
  const int* table = reinterpret_cast<const int*>(lut);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = indexed + y * pc::kScreenWidth;
    uint32_t* out = argb + y * pitchPixels;
    for (int x = 0; x < pc::kScreenWidth; x += 32) {
      for (int k = 0; k < 32; k += 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + x + k));
        const __m256i index = _mm256_cvtepu8_epi32(bytes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + k), _mm256_i32gather_epi32(table, index, 4));
      }
    }
  }
}
#endif

bool CpuHasAvx2() {
#ifdef PIM_HAVE_AVX2_PATH
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace

bool ConvertFrameHasAvx2() { return CpuHasAvx2(); }

void ConvertFrame(const uint8_t* indexed, const uint8_t* colourTable, uint32_t* argb, int pitchPixels,
                  ConvertPath path) {
  ConvertRows(indexed, colourTable, argb, pitchPixels, {0, pc::kScreenHeight}, path);
}

void ConvertRows(const uint8_t* indexed, const uint8_t* colourTable, uint32_t* argb, int pitchPixels,
                 pc::ScreenRows rows, [[maybe_unused]] ConvertPath path) {
  if (rows.end <= rows.first) return;
  uint32_t lut[256];
  BuildLut(colourTable, lut);
  indexed += static_cast<size_t>(rows.first) * pc::kScreenWidth;
  argb += static_cast<size_t>(rows.first) * pitchPixels;
#ifdef PIM_HAVE_AVX2_PATH
  if (path != ConvertPath::Scalar && CpuHasAvx2()) {
    ConvertRowsAvx2(indexed, lut, argb, pitchPixels, rows.end - rows.first);
    return;
  }
#endif
  ConvertRowsScalar(indexed, lut, argb, pitchPixels, rows.end - rows.first);
}

}  // namespace host
