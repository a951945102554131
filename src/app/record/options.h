// The recorder's command line.
#pragma once
#include <string>

#include "host/view/scale_modes.h"

namespace record {

struct Options {
  std::string output = "VUNT.mp4";
  int width = 1920, height = 1080;
  std::string videoCodec, audioCodec;  // libavcodec encoder names
  bool lossless = false;
  bool help = false;
  bool stats = false;  // print where the time went
  bool sound = true;   // mix the music whatever card PIM.CFG names
  int crf = 18;
  std::string preset = "veryfast";
  double from = 0;  // where the recording starts, in seconds from the graphics part's start
  double to = 0;    // where it ends, counted the same way; 0: where the intro ends
  scale::ScaleMode scaleMode = scale::ScaleMode::kSharp;
};

// False with a message in *error for anything it does not understand.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);
const char* UsageText();

}  // namespace record
