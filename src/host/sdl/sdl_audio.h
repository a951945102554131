// The SDL host's audio output: one SDL audio device, opened on the kit's format,
// whose callback pulls the kit's samples on SDL's audio thread, with the watcher's
// volume and mute applied and silence while the machine's time is paused; and how
// many frames have really been heard. Owns the device and what its callback reads.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "pc/host.h"

namespace host {

class SdlAudio {
 public:
  // bufferFrames: the device's buffer, in frames (SdlHostSettings::audioBufferFrames).
  explicit SdlAudio(int bufferFrames) : wantedBufferFrames_(bufferFrames) {}
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // The pc::Host calls of the same names.
  bool HasOutput();
  bool Open(pc::AudioFormat* format, pc::AudioSource* source);
  void Close();
  int64_t FramesPlayed();
  // Called with each pump: the device stops while the machine's time does.
  void FollowPause();

 private:
  enum class Probe { kUnknown, kNone, kOutput };
  static void Callback(void* self, Uint8* stream, int bytes);

  const int wantedBufferFrames_;
  SDL_AudioDeviceID device_ = 0;
  Probe probe_ = Probe::kUnknown;
  bool paused_ = false;
  // Read by the callback on SDL's audio thread; set while the device is closed.
  pc::AudioSource* source_ = nullptr;
  int bytesPerFrame_ = 4;
  int channels_ = 2;
  int bufferFrames_ = 0;
  int rate_ = 44100;
  std::atomic<int64_t> framesDelivered_{0};
  std::atomic<int64_t> lastCallbackNs_{0};
};

}  // namespace host
