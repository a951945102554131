/*
 * Reads frame numbers from a comma-separated environment variable and, when a listed frame ends,
 * writes the screen as a PNG into the dump directory.
 */
#include "start/frame_dumps.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "host/screen_png.h"

namespace vunt {

FrameDumps::FrameDumps(const char* listVariable, const char* fileName) : fileName_(fileName) {
  if (const char* dumps = std::getenv(listVariable)) {
    std::stringstream list(dumps);
    std::string item;
    while (std::getline(list, item, ',')) {
      char* end = nullptr;
      const unsigned long frame = std::strtoul(item.c_str(), &end, 10);
      // An item is kept only when strtoul used all of it, so empty items and ones with trailing
      // characters are skipped without a message.
      if (!item.empty() && *end == '\0') frames_.insert(static_cast<uint32_t>(frame));
    }
  }
  // An empty PIM_DUMP_DIR= means the working directory, never the root.
  if (const char* dir = std::getenv("PIM_DUMP_DIR"); dir && *dir) dir_ = dir;
}

void FrameDumps::Frame(uint32_t frame, const char* program) const {
  if (!frames_.count(frame)) return;
  std::string error;
  // With the defaults, frame 12 goes to "./frame-12.png".
  const std::string path = dir_ + "/" + fileName_ + "-" + std::to_string(frame) + ".png";
  if (!host::WriteScreenPng(path, &error)) std::fprintf(stderr, "%s: %s\n", program, error.c_str());
}

}  // namespace vunt
