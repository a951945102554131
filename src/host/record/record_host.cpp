#include "host/record/record_host.h"

#include <algorithm>

#include "pc/display.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace record {
namespace {

int64_t SamplesIn(pc::Nanoseconds span) {
  if (span <= 0) return 0;
  return span / 1'000'000'000 * kRecordRate + span % 1'000'000'000 * kRecordRate / 1'000'000'000;
}

}  // namespace

RecordHost::RecordHost(RecordSink* sink) : sink_(sink) {
  pc::ResetMachine({.virtualTime = true});
  pc::SetRetraceHook([this](pc::Nanoseconds t) { Retrace(t); });
}

RecordHost::~RecordHost() { pc::SetRetraceHook({}); }

bool RecordHost::OpenTextConsole(std::string* error) {
  if (error) *error = "a recording shows no set-up screen";
  return false;
}

bool RecordHost::OpenAudio(pc::AudioFormat* format, pc::AudioSource* source) {
  // Whatever the settings ask for, the recording's sound is 48 kHz stereo 16-bit.
  format->rate = kRecordRate;
  format->channels = 2;
  format->bits = 16;
  source_ = source;
  openedAt_ = pc::Now();
  pulled_ = 0;
  return true;
}

void RecordHost::CloseAudio() {
  PullSound(pc::Now());
  source_ = nullptr;
}

int64_t RecordHost::AudioFramesPlayed() {
  // Played is what is due now: the status then names the row the recording has
  // at this moment, as a real run's names the row at the speaker.
  PullSound(pc::Now());
  return pulled_;
}

int64_t RecordHost::SoundFramesDue() const {
  // Each frame lasts 1001/60000 s of the file.
  return (frames_ * kRecordRate * 1001 + 30000) / 60000;
}

void RecordHost::Deliver(const int16_t* samples, int frames) {
  if (frames <= 0) return;
  sink_->Sound(samples, frames);
  delivered_ += frames;
}

int64_t RecordHost::RetraceNumber(pc::Nanoseconds t) const {
  // Retraces fall on multiples of the period; the first after the mode set is the
  // graphics part's first frame.
  const pc::Nanoseconds period = pc::RetracePeriod();
  return t / period - (graphicsSetAt_ + period - 1) / period;
}

void RecordHost::PullSound(pc::Nanoseconds t) {
  if (ended_ || limitReached_) return;
  constexpr int kBlock = 4096;
  if (source_) {
    int64_t due = SamplesIn(t - openedAt_) - pulled_;
    while (due > 0) {
      const int n = static_cast<int>(std::min<int64_t>(due, kBlock));
      buffer_.resize(static_cast<size_t>(n) * 2);
      source_->Render(buffer_.data(), n);
      pulled_ += n;
      due -= n;
      if (recording_) Deliver(buffer_.data(), n);
    }
  } else if (recording_) {
    // No sound device (the settings chose No Sound): the track is silent.
    const int64_t due = SamplesIn(t - startedAt_) - delivered_;
    buffer_.assign(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(due, 0), kBlock)) * 2, 0);
    for (int64_t left = due; left > 0; left -= kBlock)
      Deliver(buffer_.data(), static_cast<int>(std::min<int64_t>(left, kBlock)));
  }
}

void RecordHost::Retrace(pc::Nanoseconds t) {
  if (ended_ || limitReached_ || !pc::GraphicsMode()) return;
  if (!recording_) {
    PullSound(t);  // what played before the first frame is not part of the file
    recording_ = true;
    startedAt_ = t;
  } else {
    PullSound(t);
  }
  pc::FlushWindow();
  const uint32_t display = pc::DisplayMemoryChanges(), colours = pc::ColourTableChanges();
  const bool changed = frames_ == 0 || display != lastDisplayChanges_ || colours != lastColourChanges_;
  lastDisplayChanges_ = display;
  lastColourChanges_ = colours;
  sink_->Frame(pc::DisplayMemory(), pc::ColourTable(), changed);
  ++frames_;
  if (frameLimit_ > 0 && RetraceNumber(t) + 1 >= frameLimit_) {
    // The last frame's sound is what the next retrace would have taken.
    PullSound(t + pc::RetracePeriod());
    limitReached_ = true;
    pc::RequestQuit();
  }
}

void RecordHost::ModeSet(uint16_t mode) {
  if (!recording_ && mode != 0x0003) graphicsSetAt_ = pc::Now();
  if (!recording_ || ended_ || mode != 0x0003) return;
  // Back to text: the recording ends with the last graphics frame, and the sound
  // is made as long as the pictures (silence for what the device did not give).
  PullSound(pc::Now());
  // Stopped at the limit, the sound already reaches the next retrace.
  const int64_t missing = limitReached_ ? 0 : SoundFramesDue() - delivered_;
  buffer_.assign(4096 * 2, 0);
  for (int64_t left = missing; left > 0; left -= 4096)
    Deliver(buffer_.data(), static_cast<int>(std::min<int64_t>(left, 4096)));
  ended_ = true;
  sink_->Ended();
}

}  // namespace record
