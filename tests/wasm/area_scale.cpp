// The page's build of the sharp mode's area filter against the plain one, run with
// node: exit code 1 when they differ.
#include <cstdio>

#include "unit/host/view/area_check.h"

int main() {
  const std::string mismatch = AreaScaleMismatch();
  std::printf("%s area filter%s%s\n", mismatch.empty() ? "ok  " : "FAIL", mismatch.empty() ? "" : ": ",
              mismatch.c_str());
  return mismatch.empty() ? 0 : 1;
}
