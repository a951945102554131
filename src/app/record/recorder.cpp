/*
 * Receives the record host's frames and sound and turns them into the video file, timing each
 * stage in real time. After Open, each changed frame is scaled into the plane format the encoder
 * asks for and then submitted; an unchanged frame makes the encoder repeat its last picture. Sound
 * goes straight to the encoder. The first failure is stored, the run is asked to quit, and later
 * calls do nothing. Finish then either reports that error and aborts the encoder, or lets the
 * encoder complete the file.
 */
#include "app/record/recorder.h"

#include <chrono>

#include "pc/display.h"
#include "pc/host.h"

namespace record {
namespace {

using Clock = std::chrono::steady_clock;
// Seconds elapsed since t on the steady clock, as a fraction.
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

Recorder::Recorder(const Options& options, Progress* progress)
    : options_(options),
      progress_(progress),
      scaler_(pc::kScreenWidth, pc::kScreenHeight, options.width, options.height, options.scaleMode) {}

bool Recorder::Open(std::string* error) {
  EncoderSettings s;
  s.path = options_.output;
  s.width = options_.width;
  s.height = options_.height;
  s.videoCodec = options_.videoCodec;
  s.audioCodec = options_.audioCodec;
  s.sampleRate = kRecordRate;
  s.crf = options_.crf;
  s.preset = options_.preset;
  return encoder_.Open(s, error);
}

void Recorder::Failed(const std::string& error) {
  // Only the first error is kept, so Error() and Finish report the failure that started the stop.
  if (error_.empty()) error_ = error;
  pc::RequestQuit();  // the intro ends at its next frame, as on Esc
}

void Recorder::Frame(const uint8_t* pixels, const uint8_t* dac, bool changed) {
  // After a failure the encoder is not touched again until Finish aborts it.
  if (!error_.empty()) return;
  std::string error;
  auto t0 = Clock::now();
  if (changed) {
    FramePlanes planes = encoder_.NextFrame(&error);
    // A null first plane is how NextFrame reports failure.
    if (!planes.planes[0]) return Failed(error);
    // The encoder picks the layout: a single packed BGR0 plane, or three 4:2:0 YUV planes coded
    // with the default YuvCoding.
    if (planes.rgb)
      scaler_.ToBgr0(pixels, dac, planes.planes[0], planes.strides[0]);
    else
      scaler_.ToYuv420(pixels, dac, YuvCoding{}, planes.planes, planes.strides);
    timings_.convert += Since(t0);
    ++timings_.converted;
    // Restarted so conversion time is not counted again as video time.
    t0 = Clock::now();
    if (!encoder_.SubmitFrame(&error)) return Failed(error);
  } else {
    // Nothing on screen moved: the last picture goes again, unconverted.
    ++timings_.repeated;
    if (!encoder_.RepeatFrame(&error)) return Failed(error);
  }
  timings_.video += Since(t0);
  if (progress_) progress_->Update(encoder_.FramesWritten());
}

void Recorder::Sound(const int16_t* samples, int frames) {
  if (!error_.empty()) return;
  std::string error;
  auto t0 = Clock::now();
  if (!encoder_.AddAudio(samples, frames, &error)) return Failed(error);
  timings_.sound += Since(t0);
}

void Recorder::Ended() {
  if (progress_) progress_->Finish(encoder_.FramesWritten());
}

bool Recorder::Finish(std::string* error) {
  // With an error stored, the encoder is aborted rather than finished, and the stored error goes
  // to the caller in place of any new one.
  if (!error_.empty()) {
    *error = error_;
    encoder_.Abort();
    return false;
  }
  auto t0 = Clock::now();
  bool ok = encoder_.Finish(error);
  // The encoder's final flush counts as video time.
  timings_.video += Since(t0);
  return ok;
}

}  // namespace record
