// The host a recording runs on: no window, no terminal, virtual time, and a virtual
// sound device. At every vertical retrace of a graphics mode it hands the sink what
// the monitor shows; the sound device takes from the kit exactly the samples due at
// each virtual moment and reports them as played, so the kit's play status follows
// the recorded sound the way it follows the speaker in a real run.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/host.h"

namespace record {

constexpr int kRecordRate = 48000;  // the sound device's rate: stereo, 16-bit

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // One retrace of the graphics mode on screen: 640x480 colour numbers and the
  // 6-bit colour table. changed is false when both are as at the last frame.
  virtual void Frame(const uint8_t* pixels, const uint8_t* dac, bool changed) = 0;
  // Stereo samples for the time since the previous call, from the first frame on.
  virtual void Sound(const int16_t* samples, int frames) = 0;
  // The graphics mode is over: no frame follows, and what the program prints next
  // is its text-mode output.
  virtual void Ended() {}
};

class RecordHost : public pc::Host {
 public:
  // Resets the virtual PC to virtual time and takes its retraces.
  explicit RecordHost(RecordSink* sink);
  ~RecordHost() override;

  void ModeSet(uint16_t mode) override;
  bool OpenTextConsole(std::string* error) override;
  bool HasAudioOutput() override { return true; }
  bool OpenAudio(pc::AudioFormat* format, pc::AudioSource* source) override;
  void CloseAudio() override;
  int64_t AudioFramesPlayed() override;

  int64_t Frames() const { return frames_; }
  // The recording stops after `frames` frames of a whole run (counted from the
  // graphics mode's first retrace, a section's skipped ones included): the last
  // one's sound is taken to the end of its period, as the next retrace would take
  // it, and the program is asked to quit. 0: no limit.
  void SetFrameLimit(int64_t frames) { frameLimit_ = frames; }
  bool LimitReached() const { return limitReached_; }
  // Sound samples that belong to the frames so far (the last one's whole period).
  int64_t SoundFramesDue() const;

 private:
  void Retrace(pc::Nanoseconds t);
  // Takes the samples due at t from the sound device (or silence when there is
  // none) and passes them on once recording has begun.
  void PullSound(pc::Nanoseconds t);
  void Deliver(const int16_t* samples, int frames);
  // The retrace at t counted from the graphics mode's first one.
  int64_t RetraceNumber(pc::Nanoseconds t) const;

  RecordSink* sink_;
  pc::AudioSource* source_ = nullptr;
  pc::Nanoseconds openedAt_ = 0, startedAt_ = 0, graphicsSetAt_ = 0;
  int64_t pulled_ = 0;     // samples taken from the device since it opened
  int64_t delivered_ = 0;  // samples given to the sink
  int64_t frames_ = 0, frameLimit_ = 0;
  bool recording_ = false, ended_ = false, limitReached_ = false;
  uint32_t lastDisplayChanges_ = 0, lastColourChanges_ = 0;
  std::vector<int16_t> buffer_;
};

}  // namespace record
