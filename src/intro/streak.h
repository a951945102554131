// The ways DrawStreak can darken a row, for tests and benchmarks. Every way gives
// the same bytes and leaves RandomState where the one-pixel loop leaves it; DrawStreak
// takes the fastest this build and processor have unless told otherwise.
#pragma once
#include <cstdint>
#include <vector>

enum class StreakPath { kOneByOne, kLanes, kSse2, kAvx2, kWasmSimd };

// The paths this build can run on this processor, the one-pixel loop first.
std::vector<StreakPath> StreakPathsHere();
const char* StreakPathName(StreakPath path);
// What DrawStreak uses from now on; a path not in StreakPathsHere is refused (false).
bool UseStreakPath(StreakPath path);
StreakPath FastestStreakPath();
// Darkens line[from] .. line[to - 1] with one NextRandom number per pixel, by the
// given path.
void DarkenSpan(StreakPath path, uint8_t* line, int from, int to);
