#include "start/desktop/frame_dumps.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "host/draw/screen_png.h"

namespace vunt {

FrameDumps::FrameDumps(const char* listVariable, const char* fileName) : fileName_(fileName) {
  if (const char* dumps = std::getenv(listVariable)) {
    // Only plain numbers that a frame count can reach: strtoul alone would take "-1"
    // as the largest number and "9999999999" as another frame's.
    std::stringstream list(dumps);
    std::string item;
    while (std::getline(list, item, ',')) {
      errno = 0;
      char* end = nullptr;
      const unsigned long long frame = std::strtoull(item.c_str(), &end, 10);
      if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos || errno == ERANGE ||
          frame > std::numeric_limits<uint32_t>::max()) {
        error_ = std::string(listVariable) + "=" + dumps + ": give " + fileName +
                 " numbers from 0 to 4294967295 separated by commas (\"" + item + "\" is not one)";
        frames_.clear();
        return;
      }
      frames_.insert(static_cast<uint32_t>(frame));
    }
  }
  // An empty PIM_DUMP_DIR= means the working directory, never the root.
  if (const char* dir = std::getenv("PIM_DUMP_DIR"); dir && *dir) dir_ = dir;
}

void FrameDumps::Frame(uint32_t frame, const char* program) const {
  if (!frames_.count(frame)) return;
  std::string error;
  const std::string path = dir_ + "/" + fileName_ + "-" + std::to_string(frame) + ".png";
  if (!host::WriteScreenPng(path, &error)) std::fprintf(stderr, "%s: %s\n", program, error.c_str());
}

}  // namespace vunt
