// The sound kit: mixing cost as a share of real time (a synthetic busy song and the
// generated "VUNT.XM" from the directory named by PIM_ASSETS), and how far the
// reported row trails the row the listener hears (with a hand-moved speaker, and
// through the SDL host's own played-frames count on SDL's dummy audio device).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "assets/formats/xm.h"
#include "host/sdl/sdl_host.h"
#include "kit/kit.h"
#include "pc/host.h"
#include "pc/machine.h"

namespace {

// An audio device that the benchmark drives: frames are pulled in device-sized
// blocks, and the speaker position is set by hand.
class BenchHost : public pc::Host {
 public:
  pc::AudioFormat format;
  pc::AudioSource* source = nullptr;
  int64_t played = 0;
  bool HasAudioOutput() override { return true; }
  bool OpenAudio(pc::AudioFormat* f, pc::AudioSource* s) override {
    format = *f;
    source = s;
    return true;
  }
  void CloseAudio() override { source = nullptr; }
  int64_t AudioFramesPlayed() override { return played; }
};

// Every channel busy: a looping 16-bit sample, a new note every two rows with
// volume-column changes and vibrato or volume slides, as a dense song would.
formats::XmModule BusySong(uint16_t channels, uint16_t speed, uint16_t tempo) {
  formats::XmModule m;
  m.channels = channels;
  m.speed = speed;
  m.tempo = tempo;
  m.orders = {0, 1};
  for (int p = 0; p < 2; ++p) {
    formats::XmPattern pattern = formats::XmPattern::Empty(64, channels);
    for (int row = 0; row < 64; row += 2)
      for (int c = 0; c < channels; ++c) {
        formats::XmCell& cell = pattern.At(row, c, channels);
        cell.note = formats::XmNote(3 + (c % 3), (row / 2 + c * 5 + p) % 12);
        cell.instrument = 1 + c % 2;
        cell.volume = formats::XmVolume(40 + (row % 24));
        cell.effect = formats::XmEffect(row % 4 ? '4' : 'A');
        cell.param = row % 4 ? 0x46 : 0x01;
      }
    m.patterns.push_back(pattern);
  }
  for (int i = 0; i < 2; ++i) {
    formats::XmInstrument instrument;
    formats::XmSample sample;
    sample.sixteenBit = true;
    sample.data.resize(12000);
    for (size_t n = 0; n < sample.data.size(); ++n)
      sample.data[n] = int16_t(12000 * std::sin(n * (0.05 + 0.03 * i)) * std::exp(-double(n) / 20000));
    sample.loop = formats::XmLoop::kForward;
    sample.loopStart = 2000;
    sample.loopLength = 10000;
    instrument.samples = {sample};
    m.instruments.push_back(instrument);
  }
  return m;
}

std::string WriteSong(const formats::XmModule& song, const char* name) {
  const std::string path = std::filesystem::temp_directory_path() / name;
  std::vector<uint8_t> bytes = formats::WriteXm(song);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

void StartKit(pc::Host& host, const std::string& path, bool virtualTime = true) {
  pc::ResetMachine({.virtualTime = virtualTime});
  pc::InstallHost(&host);
  kit::Startup();
  kit::Settings() = {4, 5, 0x220, 5, 1, 44100, 10};
  if (!kit::Init()) std::abort();
  kit::Module* m = kit::LoadModule(path.c_str());
  if (!m || !kit::PlayModule(m, 0)) std::abort();
}

// One second of 44.1 kHz 16-bit stereo per iteration of the module at `path`, in
// blocks of 1024 frames.
void MixOneSecond(benchmark::State& state, const std::string& path) {
  BenchHost host;
  StartKit(host, path);
  std::vector<int16_t> block(1024 * 2);
  for (auto _ : state) {
    for (int frames = 0; frames < 44100; frames += 1024) host.source->Render(block.data(), 1024);
    benchmark::DoNotOptimize(block.data());
  }
  // Seconds of CPU per second of sound: the share of one core (shown as time).
  state.counters["cpu_per_audio_second"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  kit::Close();
  pc::InstallHost(nullptr);
}

// A synthetic song with as many busy channels as the argument.
void BM_MixOneSecond(benchmark::State& state) {
  const uint16_t channels = static_cast<uint16_t>(state.range(0));
  MixOneSecond(state, WriteSong(BusySong(channels, 6, 125), "kit_bench_mix.xm"));
}
BENCHMARK(BM_MixOneSecond)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The intro's own song.
void BM_MixOneSecondVuntXm(benchmark::State& state) {
  const char* dir = std::getenv("PIM_ASSETS");
  const std::string path = std::string(dir ? dir : ".") + "/VUNT.XM";
  if (!std::filesystem::exists(path)) {
    state.SkipWithError(("no " + path + " (make_assets writes it; set PIM_ASSETS)").c_str());
    return;
  }
  state.SetLabel(path);
  MixOneSecond(state, path);
}
BENCHMARK(BM_MixOneSecondVuntXm)->Unit(benchmark::kMillisecond);

// How far the reported row trails the speaker: fed the speaker's position (frames
// played), it notes for each new row the time from the row's start to the first
// report of it.
struct RowGapMeter {
  double rowFrames;
  double maxGapMs = 0, sumGapMs = 0;
  int64_t rowsSeen = 0;
  int64_t lastRowIndex = 0, rowStartedAt = 0;
  bool caught = true;

  void Feed(int64_t played) {
    const int64_t rowIndex = static_cast<int64_t>(played / rowFrames);
    if (rowIndex != lastRowIndex) {
      lastRowIndex = rowIndex;
      rowStartedAt = static_cast<int64_t>(std::ceil(rowIndex * rowFrames));
      caught = false;
    }
    kit::PlayStatus s{};
    kit::GetPlayStatus(&s);
    if (!caught && s.row == uint32_t(rowIndex % 64)) {
      const double gapMs = (played - rowStartedAt) * 1000.0 / 44100;
      maxGapMs = std::max(maxGapMs, gapMs);
      sumGapMs += gapMs;
      ++rowsSeen;
      caught = true;
    }
  }

  void Report(benchmark::State& state) const {
    state.counters["max_gap_ms"] = maxGapMs;
    state.counters["mean_gap_ms"] = rowsSeen ? sumGapMs / rowsSeen : 0;
    state.counters["rows"] = double(rowsSeen);
  }
};

// The speaker moves 16 frames at a time through 20 s of song while the device
// pulls 1024-frame blocks ahead of it (latency 2048 frames); each step compares
// the reported row with the row whose start the speaker has passed.
void BM_ReportedRowGap(benchmark::State& state) {
  const uint16_t speed = static_cast<uint16_t>(state.range(0)), tempo = static_cast<uint16_t>(state.range(1));
  RowGapMeter meter{speed * 2.5 / tempo * 44100};  // exact for these tempos
  for (auto _ : state) {
    BenchHost host;
    StartKit(host, WriteSong(BusySong(4, speed, tempo), "kit_bench_gap.xm"));
    std::vector<int16_t> block(1024 * 2);
    int64_t pulled = 0;
    meter.lastRowIndex = 0;
    meter.caught = true;
    for (host.played = 0; host.played < 20 * 44100; host.played += 16) {
      while (pulled < host.played + 2048) {
        host.source->Render(block.data(), 1024);
        pulled += 1024;
      }
      meter.Feed(host.played);
    }
    kit::Close();
    pc::InstallHost(nullptr);
  }
  meter.Report(state);
}
BENCHMARK(BM_ReportedRowGap)->Args({6, 125})->Args({3, 150})->Iterations(1)->Unit(benchmark::kMillisecond);

// The same gap in real time through the SDL host: SDL's dummy audio device pulls
// the sound on its own thread, and the speaker position is what the host reports
// as played (AudioFramesPlayed), as the intro sees it. Eight seconds of song.
void BM_ReportedRowGapSdlHost(benchmark::State& state) {
  const uint16_t speed = static_cast<uint16_t>(state.range(0)), tempo = static_cast<uint16_t>(state.range(1));
  RowGapMeter meter{speed * 2.5 / tempo * 44100};
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  for (auto _ : state) {
    host::SdlHost host;  // audio only: no window is opened
    StartKit(host, WriteSong(BusySong(4, speed, tempo), "kit_bench_gap_sdl.xm"), false);
    meter.lastRowIndex = 0;
    meter.caught = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < end) {
      meter.Feed(host.AudioFramesPlayed());
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kit::Close();
    pc::InstallHost(nullptr);
  }
  meter.Report(state);
}
BENCHMARK(BM_ReportedRowGapSdlHost)->Args({6, 125})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
