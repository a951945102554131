// Takes what the record host hands over (frames at each retrace, sound) and makes
// the video file: scaling and colour conversion, then the encoders. Keeps the
// real time each part costs.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/record/options.h"
#include "app/record/progress.h"
#include "host/record/frame_scaler.h"
#include "host/record/record_host.h"
#include "host/record/video_encoder.h"

namespace record {

struct Timings {
  double convert = 0;  // scaling and colour conversion
  double video = 0;    // video encoder (and writing)
  double sound = 0;    // sound conversion, encoder and writing
  int64_t converted = 0, repeated = 0;
};

class Recorder : public RecordSink {
 public:
  Recorder(const Options& options, Progress* progress);
  bool Open(std::string* error);
  void Frame(const uint8_t* pixels, const uint8_t* dac, bool changed) override;
  void Sound(const int16_t* samples, int frames) override;
  // Ends the progress line, so that the closing message starts on a line of its own.
  void Ended() override;
  // The first error met while recording (the run is asked to stop then).
  const std::string& Error() const { return error_; }
  bool Finish(std::string* error);
  void Abort() { encoder_.Abort(); }
  int64_t Frames() const { return encoder_.FramesWritten(); }
  const Timings& Time() const { return timings_; }

 private:
  void Failed(const std::string& error);

  Options options_;
  Progress* progress_;
  FrameScaler scaler_;
  VideoEncoder encoder_;
  std::string error_;
  Timings timings_;
};

}  // namespace record
