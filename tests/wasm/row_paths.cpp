// The page's build of the row loops' vector paths (WebAssembly SIMD) against their
// plain loops, run with node: prints one line per loop, exit code 1 when one
// differs or when the build has no vector paths to check.
#include <cstdio>

#include "unit/effects/row_paths_check.h"

int main() {
  if (!rows::HasVectorPaths()) {
    std::printf("FAIL this build has no vector paths (built without -msimd128?)\n");
    return 1;
  }
  int failed = 0;
  for (const row_paths::Path& path : row_paths::Paths()) {
    const std::string mismatch = row_paths::Mismatch(path);
    std::printf("%s %s%s%s\n", mismatch.empty() ? "ok  " : "FAIL", path.name, mismatch.empty() ? "" : ": ",
                mismatch.c_str());
    failed += !mismatch.empty();
  }
  return failed ? 1 : 0;
}
