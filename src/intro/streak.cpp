#include "intro/streak.h"

#include "intro/globals.h"
#include "intro/streak_lanes.h"
#include "intro/timeline.h"

namespace streak {
namespace {

// Plain C++ lanes, for targets with none of the others: eight independent
// multiply-adds a step instead of one chain of them.
class PlainLanes {
 public:
  explicit PlainLanes(uint32_t state) {
    for (int k = 0; k < kLanes; ++k) states_[k] = kJump.a[k + 1] * state + kJump.c[k + 1];
  }
  void Darken(uint8_t* p) const {
    for (int k = 0; k < kLanes; ++k) {
      const uint32_t value = (states_[k] >> 16) & 0x7FFF;
      const int amount = int(10 + value - (value * kFiftyReciprocal >> kFiftyShift) * 50);
      p[k] = uint8_t(p[k] > amount ? p[k] - amount : 0);
    }
  }
  void Step() {
    for (uint32_t& s : states_) s = s * kJump.a[kLanes] + kJump.c[kLanes];
  }
  uint32_t Last() const { return states_[kLanes - 1]; }

 private:
  std::array<uint32_t, kLanes> states_{};
};

}  // namespace

int DarkenBlocksLanes(uint8_t* p, int count, uint32_t& state) {
  return DarkenBlocks<PlainLanes>(p, count, state);
}

}  // namespace streak

namespace {

// The reference: one NextRandom number per pixel, left to right.
void DarkenOneByOne(uint8_t* line, int from, int to) {
  for (int x = from; x < to; ++x) {
    const int d = int(line[x]) - 10 - NextRandom() % 50;
    line[x] = static_cast<uint8_t>(d >= 0 ? d : 0);
  }
}

bool CpuHasAvx2() {
#if defined(PIM_STREAK_AVX2)
  static const bool has = [] {
    __builtin_cpu_init();  // may run before the constructors that would do it
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

StreakPath g_path = FastestStreakPath();

}  // namespace

std::vector<StreakPath> StreakPathsHere() {
  std::vector<StreakPath> paths{StreakPath::kOneByOne, StreakPath::kLanes};
#ifdef __SSE2__
  paths.push_back(StreakPath::kSse2);
#endif
  if (CpuHasAvx2()) paths.push_back(StreakPath::kAvx2);
#ifdef __wasm_simd128__
  paths.push_back(StreakPath::kWasmSimd);
#endif
  return paths;
}

StreakPath FastestStreakPath() { return StreakPathsHere().back(); }

const char* StreakPathName(StreakPath path) {
  switch (path) {
    case StreakPath::kOneByOne: return "one by one";
    case StreakPath::kLanes: return "plain lanes";
    case StreakPath::kSse2: return "SSE2";
    case StreakPath::kAvx2: return "AVX2";
    case StreakPath::kWasmSimd: return "WebAssembly SIMD";
  }
  return "?";
}

bool UseStreakPath(StreakPath path) {
  for (StreakPath here : StreakPathsHere())
    if (here == path) {
      g_path = path;
      return true;
    }
  return false;
}

void DarkenSpan(StreakPath path, uint8_t* line, int from, int to) {
  if (from >= to) return;
  uint8_t* p = line + from;
  const int count = to - from;
  int done = 0;
  switch (path) {
    case StreakPath::kOneByOne: break;
    case StreakPath::kLanes: done = streak::DarkenBlocksLanes(p, count, RandomState); break;
#ifdef __SSE2__
    case StreakPath::kSse2: done = streak::DarkenBlocksSse2(p, count, RandomState); break;
#endif
#ifdef PIM_STREAK_AVX2
    case StreakPath::kAvx2:
      if (CpuHasAvx2()) done = streak::DarkenBlocksAvx2(p, count, RandomState);
      break;
#endif
#ifdef __wasm_simd128__
    case StreakPath::kWasmSimd: done = streak::DarkenBlocksWasmSimd(p, count, RandomState); break;
#endif
    default: break;  // not in this build: the one-pixel loop does it all
  }
  DarkenOneByOne(line, from + done, to);
}

void DrawStreak(uint8_t* pixels, int32_t row, int32_t startColumn) {
  if (startColumn >= kScreenWidth) return;
  // The timeline only draws rows 10..409 from column 80 on; anything else would lie
  // outside the buffer and is left alone.
  if (row < 0 || row >= kScreenHeight || startColumn < 0) return;
  DarkenSpan(g_path, pixels + row * kScreenWidth, startColumn, kScreenWidth);
}
