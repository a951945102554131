// Shared by the kit and music tests: a host with a scriptable audio device and
// text console, a scratch working directory, the kit's fixture, and small
// generated songs.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "assets/formats/xm.h"
#include "kit/kit.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace kit_test {

class FakeHost : public pc::Host {
 public:
  bool audio = false;  // HasAudioOutput
  bool openAudioFails = false;
  bool console = true;  // OpenTextConsole succeeds
  int consoleOpens = 0, consoleCloses = 0;
  bool inConsole = false;
  pc::AudioFormat format;  // as the kit asked for it
  pc::AudioSource* source = nullptr;
  int64_t pulled = 0;   // frames the kit rendered for us
  int64_t latency = 0;  // frames between rendered and heard

  bool HasAudioOutput() override { return audio; }
  bool OpenAudio(pc::AudioFormat* f, pc::AudioSource* s) override {
    if (!audio || openAudioFails) return false;
    format = *f;
    source = s;
    pulled = 0;
    return true;
  }
  void CloseAudio() override { source = nullptr; }
  int64_t AudioFramesPlayed() override { return pulled > latency ? pulled - latency : 0; }

  // Virtual time: how late each wake-up from Idle comes, by its number.
  std::function<pc::Nanoseconds(int)> lateness;
  int wakeUps = 0;
  pc::Nanoseconds VirtualWakeUp(pc::Nanoseconds deadline) override {
    return lateness ? deadline + lateness(wakeUps++) : deadline;
  }

  bool OpenTextConsole(std::string* error) override {
    if (!console) {
      *error = "standard input is not a terminal";
      return false;
    }
    ++consoleOpens;
    inConsole = true;
    return true;
  }
  void CloseTextConsole() override {
    ++consoleCloses;
    inConsole = false;
  }
  // Keys typed one at a time, as the dialogue waits for them (the BIOS buffer holds
  // only a few). When the script has run out the test has a fault: Esc ends the
  // dialogue instead of waiting for ever.
  std::deque<uint16_t> script;
  void Pump() override {
    if (!inConsole || pc::BiosKeyAvailable()) return;
    if (script.empty()) {
      ADD_FAILURE() << "the dialogue asked for more keys than the script holds";
      pc::BiosPushKey(pc::kBiosEscape);
      return;
    }
    pc::BiosPushKey(script.front());
    script.pop_front();
  }

  // Pulls frames as a 16-bit device would (the format must be 16-bit).
  std::vector<int16_t> Pull(int frames) {
    std::vector<int16_t> samples(static_cast<size_t>(frames) * format.channels);
    if (source) source->Render(samples.data(), frames);
    pulled += frames;
    return samples;
  }
};

// Runs each test in a directory of its own.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kit_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  static void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<uint8_t> ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_, old_;
};

// The kit over a fresh virtual PC in virtual time, with the fake host installed,
// in a directory of its own.
class KitTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    pc::ResetMachine({.virtualTime = true});
    pc::InstallHost(&host_);
    kit::Startup();
  }
  void TearDown() override {
    kit::Close();
    pc::InstallHost(nullptr);
    TempDirTest::TearDown();
  }
  FakeHost host_;
};

// At speed 6 and 125 BPM a row lasts 0.12 s: 5292 frames at 44100 Hz.
constexpr double kRowSeconds = 0.12;
constexpr int kRowFrames = 5292;

// A song of `orders` (pattern numbers) over `patterns` 64-row patterns, with one
// instrument: a loud looping square wave started on channel 0 at row 0 of every
// pattern. Wxx sync commands and other effects are added by the caller.
inline formats::XmModule MakeSong(std::vector<uint8_t> orders, int patterns, uint16_t channels = 4,
                                  uint16_t restart = 0) {
  formats::XmModule m;
  m.channels = channels;
  m.orders = std::move(orders);
  m.restartPosition = restart;
  for (int p = 0; p < patterns; ++p) {
    formats::XmPattern pattern = formats::XmPattern::Empty(64, channels);
    formats::XmCell& c = pattern.At(0, 0, channels);
    c.note = formats::XmNote(4, 0);
    c.instrument = 1;
    m.patterns.push_back(pattern);
  }
  formats::XmInstrument instrument;
  formats::XmSample sample;
  sample.data.resize(64);
  for (int i = 0; i < 64; ++i) sample.data[i] = i < 32 ? 100 : -100;
  sample.loop = formats::XmLoop::kForward;
  sample.loopStart = 0;
  sample.loopLength = 64;
  instrument.samples = {sample};
  m.instruments = {instrument};
  return m;
}

inline void SetEffect(formats::XmModule& m, int pattern, int row, int channel, char effect, uint8_t param) {
  formats::XmCell& c = m.patterns[pattern].At(row, channel, m.channels);
  c.effect = formats::XmEffect(effect);
  c.param = param;
}

inline double Rms(const std::vector<int16_t>& s, size_t from = 0) {
  double sum = 0;
  for (size_t i = from; i < s.size(); ++i) sum += double(s[i]) * s[i];
  return s.size() > from ? std::sqrt(sum / double(s.size() - from)) : 0;
}

}  // namespace kit_test
