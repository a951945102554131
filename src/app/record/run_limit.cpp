/*
 * Bounds a recording's length by reading the module with libopenmpt, and turns seconds into
 * retrace frames.
 */
#include "app/record/run_limit.h"

#include <cmath>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

namespace record {

double IntroTimeLimit(const char* moduleFile) {
  std::ifstream file(moduleFile, std::ios::binary);
  if (!file) return 0;
  try {
    std::ostringstream log;  // the player's warnings are not ours to show
    openmpt::module module(file, log);
    const double once = module.get_duration_seconds();
    // A duration that is not finite or is negative is treated as an unreadable module.
    if (!std::isfinite(once) || once < 0) return 0;
    return 2 * once + 30;
  } catch (...) {
    return 0;
  }
}

// For example, 10 s gives 600000 / 1001 = 599.4, rounded up to 600 frames.
int64_t FramesIn(double seconds) { return static_cast<int64_t>(std::ceil(seconds * 60000.0 / 1001.0)); }

}  // namespace record
