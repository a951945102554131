// The recorder: runs the intro on a host of its own in virtual time and writes
// what a monitor would have shown, with the sound, into one video file.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/record/child_process.h"
#include "app/record/options.h"
#include "app/record/progress.h"
#include "app/record/recorder.h"
#include "host/console_relay.h"
#include "host/record/record_host.h"
#include "intro/intro_driver.h"
#include "kit/settings.h"
#include "pc/host.h"

namespace {

constexpr int kExitCommandLine = 1;
constexpr int kExitWriteFailed = 4;
constexpr int kExitInterrupted = 130;

record::Recorder* g_recorder = nullptr;

// Every way out that is not a finished file (the kit's error exit included)
// removes the temporary file.
void AbortOnExit() {
  if (g_recorder) g_recorder->Abort();
}

// A signal handler may take no lock, and asking the machine to quit takes the
// timer's: the handler only marks the request, and the sink below passes it on
// at the next retrace, in ordinary code. Every signal stops the run the orderly
// way, so that the temporary file is always removed.
std::atomic<bool> g_stopAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used in a signal handler");

void OnSignal(int) { g_stopAsked = true; }

class StopOnSignal : public record::RecordSink {
 public:
  explicit StopOnSignal(record::RecordSink* next) : next_(next) {}
  void Frame(const uint8_t* pixels, const uint8_t* dac, bool changed) override {
    if (g_stopAsked && !pc::QuitRequested()) pc::RequestQuit();
    next_->Frame(pixels, dac, changed);
  }
  void Sound(const int16_t* samples, int frames) override { next_->Sound(samples, frames); }
  void Ended() override { next_->Ended(); }

 private:
  record::RecordSink* next_;
};

class FrameCounter : public record::RecordSink {
 public:
  void Frame(const uint8_t*, const uint8_t*, bool) override {}
  void Sound(const int16_t*, int) override {}
};

// The number of frames a whole run makes, for the progress bar: a run without
// encoding takes about a second, done in a child process so this one starts fresh.
// 0 when it cannot be found out.
int64_t CountFramesOfARun() {
  FrameCounter counter;
  record::RecordHost host(&counter);
  pc::InstallHost(&host);
  kit::SetUnattended(true);
  const int code = IntroMain();
  return code == 0 ? host.Frames() : 0;
}

int64_t CountFrames() { return record::RunInChildProcess(CountFramesOfARun); }

}  // namespace

int main(int argc, char** argv) {
  record::Options options;
  std::string error;
  if (!record::ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "record: %s\n", error.c_str());
    return kExitCommandLine;
  }
  if (options.help) {
    std::fputs(record::UsageText(), stdout);
    return 0;
  }
  // A file size limit shows as a failed write (with a message), not a killed process.
  std::signal(SIGXFSZ, SIG_IGN);

  // Set before the frame count, whose child run inherits it.
  kit::SetSoundChoice(options.sound ? kit::SoundChoice::kAlways : kit::SoundChoice::kNever);
  record::Progress progress(isatty(STDERR_FILENO) == 1);
  if (progress.Shown()) progress.SetTotal(CountFrames());
  const auto started = std::chrono::steady_clock::now();

  record::Recorder recorder(options, &progress);
  if (!recorder.Open(&error)) {
    recorder.Abort();
    std::fprintf(stderr, "record: %s\n", error.c_str());
    return kExitWriteFailed;
  }
  g_recorder = &recorder;
  std::atexit(AbortOnExit);
  struct Forget {
    ~Forget() { g_recorder = nullptr; }  // gone before the exit handlers run
  } forget;

  StopOnSignal sink(&recorder);
  record::RecordHost host(&sink);
  pc::InstallHost(&host);
  kit::SetUnattended(true);
  // What the intro prints (its closing message, errors) reaches a terminal the way
  // the intro's own run shows it: code page 437 in the terminal's characters.
  if (isatty(STDOUT_FILENO) == 1) {
    host::StartStdoutRelay({.terminalCharset = true});
    std::atexit(host::FinishStdoutRelay);
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGHUP, OnSignal);

  const int code = IntroMain();
  pc::InstallHost(nullptr);
  host::FinishStdoutRelay();
  if (code != kExitNormal) {
    recorder.Abort();
    return code;  // the intro has said why
  }
  if (recorder.Error().empty() && (pc::QuitRequested() || g_stopAsked)) {
    recorder.Abort();
    std::fprintf(stderr, "\nrecord: interrupted; no file written\n");
    return kExitInterrupted;
  }
  if (recorder.Error().empty() && host.Frames() == 0) {
    recorder.Abort();
    std::fprintf(stderr, "record: the intro showed no frame; no file written\n");
    return kExitWriteFailed;
  }
  if (!recorder.Finish(&error)) {
    if (progress.Shown()) std::fputc('\n', stderr);
    std::fprintf(stderr, "record: %s\n", error.c_str());
    return kExitWriteFailed;
  }
  progress.Finish(recorder.Frames());
  if (options.stats) {
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double played = recorder.Frames() * 1001.0 / 60000.0;
    const record::Timings& t = recorder.Time();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                       usage.ru_stime.tv_usec / 1e6;
    std::fprintf(
        stderr,
        "record: %lld frames (%.2f s of intro) in %.2f s: %.2fx real time; CPU time %.2f s "
        "(all threads)\n"
        "record: intro run %.2f s, scaling and colour %.2f s (%lld frames converted, %lld repeated), "
        "video encoder %.2f s, sound encoder %.2f s\n",
        static_cast<long long>(recorder.Frames()), played, wall, played / wall, cpu,
        wall - t.convert - t.video - t.sound, t.convert, static_cast<long long>(t.converted),
        static_cast<long long>(t.repeated), t.video, t.sound);
  }
  return 0;
}
