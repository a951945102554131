#include "intro/timeline.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PIM_STREAK_AVX2 1
#endif

#include "intro/globals.h"
#include "music/music.h"

int32_t Stage;
int32_t PreviousStage;
int32_t RevealStep;
bool GlitchOn;
uint32_t RandomState = 1;

namespace {
bool g_streaksScalar = false;
}

namespace {

constexpr double kGlitchDarkening = -0.05;
constexpr int kStreaksPerFrame = 280;

// Copies rows top..bottom, columns left..right (inclusive) of the picture into the
// back buffer at the same place.
void CopyRect(int top, int bottom, int left, int right) {
  const uint8_t* source = Picture->PCXData;
  uint8_t* destination = BackBuffer->MEMData;
  for (int y = top; y <= bottom; ++y)
    std::memcpy(destination + y * kScreenWidth + left, source + y * kScreenWidth + left, right - left + 1);
}

}  // namespace

void Reveal1() { CopyRect(88, 183, 0, 639); }
void Reveal2() { CopyRect(184, 301, 0, 111); }
void Reveal3() { CopyRect(184, 301, 112, 169); }
void Reveal4() { CopyRect(184, 301, 170, 234); }
void Reveal5() { CopyRect(184, 301, 235, 313); }
void Reveal6() { CopyRect(184, 301, 321, 400); }

int32_t NextRandom() {
  RandomState = RandomState * 1103515245u + 12345u;
  return static_cast<int32_t>((RandomState >> 16) & 0x7FFF);
}

namespace {

// One pixel of a streak: darker by 10 plus a random 0..49, never below 0.
inline uint8_t Darken(uint8_t pixel, int32_t random) {
  int d = int(pixel) - 10 - random % 50;
  return static_cast<uint8_t>(d >= 0 ? d : 0);
}

void DrawStreakScalar(uint8_t* line, int from, int to) {
  for (int x = from; x < to; ++x) line[x] = Darken(line[x], NextRandom());
}

#ifdef PIM_STREAK_AVX2
constexpr uint32_t kMultiplier = 1103515245u, kIncrement = 12345u;  // NextRandom's

// The generator jumped ahead: state n + k = A[k] * state n + C[k] (mod 2^32), so
// eight pixels' random numbers come out of one multiply-add per lane, exactly the
// ones the one-by-one loop draws.
struct JumpAhead {
  std::array<uint32_t, 9> a{}, c{};
  constexpr JumpAhead() {
    a[0] = 1;
    c[0] = 0;
    for (int k = 1; k <= 8; ++k) {
      a[k] = a[k - 1] * kMultiplier;
      c[k] = c[k - 1] * kMultiplier + kIncrement;
    }
  }
};
constexpr JumpAhead kJump;

__attribute__((target("avx2"))) void DrawStreakAvx2(uint8_t* line, int from, int to) {
  const int blocks = (to - from) / 8;
  if (blocks > 0) {
    const __m256i first =
        _mm256_setr_epi32(int(kJump.a[1]), int(kJump.a[2]), int(kJump.a[3]), int(kJump.a[4]), int(kJump.a[5]),
                          int(kJump.a[6]), int(kJump.a[7]), int(kJump.a[8]));
    const __m256i firstAdd =
        _mm256_setr_epi32(int(kJump.c[1]), int(kJump.c[2]), int(kJump.c[3]), int(kJump.c[4]), int(kJump.c[5]),
                          int(kJump.c[6]), int(kJump.c[7]), int(kJump.c[8]));
    const __m256i stride = _mm256_set1_epi32(int(kJump.a[8]));
    const __m256i strideAdd = _mm256_set1_epi32(int(kJump.c[8]));
    const __m256i low15 = _mm256_set1_epi32(0x7FFF);
    const __m256i ten = _mm256_set1_epi32(10);
    const __m256i fifty = _mm256_set1_epi32(50);
    // v / 50 = (v * 5243) >> 18 for every v below 32768.
    const __m256i reciprocal = _mm256_set1_epi32(5243);
    const __m256i zero = _mm256_setzero_si256();
    // The low byte of each 32-bit lane, four per 128-bit half.
    const __m256i lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0,
                                              4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    __m256i state =
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_set1_epi32(int(RandomState)), first), firstAdd);
    __m256i last = state;
    int x = from;
    for (int b = 0; b < blocks; ++b, x += 8) {
      const __m256i value = _mm256_and_si256(_mm256_srli_epi32(state, 16), low15);
      const __m256i quotient = _mm256_srli_epi32(_mm256_mullo_epi32(value, reciprocal), 18);
      const __m256i remainder = _mm256_sub_epi32(value, _mm256_mullo_epi32(quotient, fifty));
      const __m256i pixels =
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + x)));
      const __m256i darker =
          _mm256_max_epi32(_mm256_sub_epi32(_mm256_sub_epi32(pixels, ten), remainder), zero);
      const __m256i packed = _mm256_shuffle_epi8(darker, lowBytes);
      const uint32_t lowHalf = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(packed)));
      const uint32_t highHalf = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
      std::memcpy(line + x, &lowHalf, 4);
      std::memcpy(line + x + 4, &highHalf, 4);
      last = state;
      state = _mm256_add_epi32(_mm256_mullo_epi32(state, stride), strideAdd);
    }
    RandomState = uint32_t(_mm256_extract_epi32(last, 7));
    from += blocks * 8;
  }
  DrawStreakScalar(line, from, to);
}

bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

void DrawStreak(uint8_t* pixels, int32_t row, int32_t startColumn) {
  if (startColumn >= kScreenWidth) return;
  // The timeline only draws rows 10..409 from column 80 on; anything else would lie
  // outside the buffer and is left alone.
  if (row < 0 || row >= kScreenHeight || startColumn < 0) return;
  uint8_t* line = pixels + row * kScreenWidth;
#ifdef PIM_STREAK_AVX2
  if (CpuHasAvx2() && !g_streaksScalar) {
    DrawStreakAvx2(line, startColumn, kScreenWidth);
    return;
  }
#endif
  DrawStreakScalar(line, startColumn, kScreenWidth);
}

void DrawStreaksOneByOne(bool on) { g_streaksScalar = on; }

void TimelineStep() {
  PreviousStage = Stage;
  switch (currentStatus.position) {
    case 0: Stage = 0; break;
    case 1: Stage = 1; break;
    case 2: Stage = 2; break;
    default: break;  // later positions keep the stage
  }
  if (Stage != PreviousStage) {
    if (Stage == 1) Reveal1();
    if (Stage == 2) {
      Reveal2();
      RevealStep = 0;
    }
  }
  if (Stage != 2) return;
  const uint32_t r = currentStatus.row;
  if (r >= 6 && RevealStep == 0) {
    Reveal3();
    RevealStep = 1;
  }
  if (r >= 12 && RevealStep == 1) {
    Reveal4();
    RevealStep = 2;
  }
  if (r >= 18 && RevealStep == 2) {
    Reveal5();
    RevealStep = 3;
  }
  if (r >= 24 && RevealStep == 3) {
    Reveal6();
    RevealStep = 4;
  }
  if (r >= 30 && RevealStep == 4) {
    GlitchOn = true;
    Reveal1();
    Reveal2();
    Reveal3();
    Reveal4();
    Reveal5();
    Reveal6();
  }
  if (r >= 62 && RevealStep == 4) IntroDone = 1;
}

void GlitchStep() {
  if (!GlitchOn) return;
  for (int i = 0; i < kStreaksPerFrame; ++i) {
    int32_t column = NextRandom() % 250 + 80;  // the column is drawn first
    int32_t row = NextRandom() % 400 + 10;
    DrawStreak(BackBuffer->MEMData, row, column);
  }
  ScreenPalette->ShiftVariation(kGlitchDarkening);
}
