// The SDL host's audio output: an SDL audio device pulling the kit's samples, and
// how many of them have really been played.
#include <algorithm>
#include <cstring>

#include "host/sdl/sdl_audio.h"
#include "host/watch/volume.h"

namespace host {

bool SdlAudio::HasOutput() {
  if (probe_ == Probe::kUnknown) {
    probe_ = Probe::kNone;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      // A driver that cannot open a device is no output at all.
      SDL_AudioSpec want{}, have{};
      want.freq = 44100;
      want.format = AUDIO_S16SYS;
      want.channels = 2;
      want.samples = 1024;
      SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (probe != 0) {
        SDL_CloseAudioDevice(probe);
        probe_ = Probe::kOutput;
      }
    }
  }
  return probe_ == Probe::kOutput;
}

void SdlAudio::Callback(void* userdata, Uint8* stream, int bytes) {
  auto* self = static_cast<SdlAudio*>(userdata);
  int frames = bytes / self->bytesPerFrame_;
  // Paused: silence, and nothing counts as played, so the music's reported
  // position stands still with the machine's time.
  if (pc::TimePaused()) {
    std::memset(stream, self->bytesPerFrame_ == self->channels_ ? 128 : 0, static_cast<size_t>(bytes));
    return;
  }
  self->source_->Render(stream, frames);
  watch::ApplyVolume(stream, frames * self->channels_, self->bytesPerFrame_ / self->channels_ * 8);
  self->framesDelivered_ += frames;
  self->lastCallbackNs_ = pc::Now();
}

bool SdlAudio::Open(pc::AudioFormat* format, pc::AudioSource* source) {
  if (!HasOutput() || device_ != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = format->rate;
  want.format = format->bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(format->channels);
  // Short buffers: low latency without underruns.
  want.samples = static_cast<Uint16>(wantedBufferFrames_);
  want.callback = Callback;
  want.userdata = this;
  source_ = source;
  framesDelivered_ = 0;
  lastCallbackNs_ = pc::Now();
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return false;
  rate_ = have.freq;
  bufferFrames_ = have.samples;
  channels_ = format->channels;
  bytesPerFrame_ = format->channels * (format->bits == 8 ? 1 : 2);
  paused_ = false;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::FollowPause() {
  // A paused device keeps its queued samples for the resume and lets the audio
  // thread sleep; the callback's own check covers the moment in between.
  const bool paused = pc::TimePaused();
  if (device_ == 0 || paused == paused_) return;
  paused_ = paused;
  SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudio::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  source_ = nullptr;
}

int64_t SdlAudio::FramesPlayed() {
  // The device plays a buffer while the next one waits: what was delivered before
  // the last two buffers has been heard, plus the time since the last callback.
  int64_t delivered = framesDelivered_.load();
  int64_t since = (pc::Now() - lastCallbackNs_.load()) * rate_ / 1'000'000'000;
  int64_t played = delivered - 2 * bufferFrames_ + std::min<int64_t>(since, bufferFrames_);
  return std::clamp<int64_t>(played, 0, delivered);
}

}  // namespace host
