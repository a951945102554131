// The page's build of the streak paths (WebAssembly SIMD among them) against the
// one-pixel loop, run with node: prints one line per path, exit code 1 when one
// differs.
#include <cstdio>

#include "unit/intro/streak_check.h"

int main() {
  int failed = 0;
  for (StreakPath path : StreakPathsHere()) {
    if (path == StreakPath::kOneByOne) continue;
    const std::string mismatch = StreakPathMismatch(path);
    std::printf("%s %s%s%s\n", mismatch.empty() ? "ok  " : "FAIL", StreakPathName(path),
                mismatch.empty() ? "" : ": ", mismatch.c_str());
    failed += !mismatch.empty();
  }
  std::printf("fastest: %s\n", StreakPathName(FastestStreakPath()));
  return failed ? 1 : 0;
}
