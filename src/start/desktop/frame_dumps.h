// The frames a run saves as pictures, chosen by environment variables:
//   PIM_DUMP_FRAMES=<n,n,..>  frame numbers (palette PNG: the pixels' colour numbers
//                             and the colour table)
//   PIM_DUMP_DIR=<dir>        where they go (default: the working directory), named
//                             frame-<n>.png
// The intro's frame log and vunt::NextFrame both use it, each with its own frame count;
// the retrace log uses a second list (PIM_DUMP_RETRACES, retrace-<n>.png).
#pragma once
#include <cstdint>
#include <set>
#include <string>

namespace vunt {

class FrameDumps {
 public:
  // Reads the list variable and PIM_DUMP_DIR. A list with anything but frame numbers
  // in it dumps nothing and says why in Error().
  explicit FrameDumps(const char* listVariable = "PIM_DUMP_FRAMES", const char* fileName = "frame");
  bool Any() const { return frames_.size() > 0; }
  const std::string& Error() const { return error_; }
  // Saves display memory as frame-<frame>.png when the list names it; a file that
  // cannot be written is reported on standard error as "<program>: <reason>".
  void Frame(uint32_t frame, const char* program) const;

 private:
  std::set<uint32_t> frames_;
  std::string dir_ = ".";
  std::string fileName_;
  std::string error_;
};

}  // namespace vunt
