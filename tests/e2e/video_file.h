// Reads a video file back with FFmpeg's libraries, for the recorder's tests.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct Picture {
  int width = 0, height = 0;
  bool rgb = false;  // B,G,R,0 in plane 0; else planar 4:2:0
  std::vector<uint8_t> planes[3];
  int strides[3] = {};
  int64_t pts = 0;  // in frames
};

struct VideoInfo {
  std::string container, videoCodec, audioCodec;
  int width = 0, height = 0;
  int frameRateNum = 0, frameRateDen = 0;
  bool bt709 = false, limitedRange = false;
  int sampleRate = 0, channels = 0;
};

// False with the reason in *error. Calls picture for every decoded frame in order.
bool ReadVideo(const std::string& path, VideoInfo* info, const std::function<void(const Picture&)>& picture,
               std::string* error);
// The sound track as interleaved stereo floats.
bool ReadSound(const std::string& path, std::vector<float>* samples, int* rate, std::string* error);

}  // namespace e2e
