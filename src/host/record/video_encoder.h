// Writes one video file with a picture and a sound track through FFmpeg's
// libraries. The file is written under a temporary name beside the target and
// renamed only when it is complete: any failure, or destruction before Finish,
// removes it, so the target name never holds a partial file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace record {

struct EncoderSettings {
  std::string path;  // the file to make; its extension picks the container
  int width = 1920, height = 1080;
  int frameRateNum = 60000, frameRateDen = 1001;
  std::string videoCodec = "libx264";  // a libavcodec encoder name
  std::string audioCodec = "aac";
  int sampleRate = 48000;  // stereo, 16-bit interleaved input
  bool bt709 = true;       // YUV matrix of lossy video; the range is always limited
  int crf = 18;            // quality of libx264 / libvpx-vp9
  std::string preset = "veryfast";
};

// The buffer the next picture is drawn into (planes of the encoder's pixel format).
struct FramePlanes {
  uint8_t* planes[3] = {};
  int strides[3] = {};
  bool rgb = false;  // one B,G,R,0 plane; else planar 4:2:0
};

class VideoEncoder {
 public:
  VideoEncoder();
  ~VideoEncoder();  // without Finish: the temporary file is removed
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // False with a message in *error (unknown container, codec not available or not
  // allowed in the container, file not writable).
  bool Open(const EncoderSettings& settings, std::string* error);
  // Where the next picture goes; then SubmitFrame sends it as the next frame.
  FramePlanes NextFrame(std::string* error);
  bool SubmitFrame(std::string* error);
  // Sends the picture of the last frame again.
  bool RepeatFrame(std::string* error);
  bool AddAudio(const int16_t* interleaved, int frames, std::string* error);
  int64_t FramesWritten() const;
  // Drains the encoders, completes the file and gives it its name.
  bool Finish(std::string* error);
  // Gives up: the temporary file is removed.
  void Abort();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace record
