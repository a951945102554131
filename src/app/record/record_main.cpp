// The recorder: runs the intro on a host of its own in virtual time and writes
// what a monitor would have shown, with the sound, into one video file.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/record/options.h"
#include "app/record/progress.h"
#include "app/record/recorder.h"
#include "app/record/run_limit.h"
#include "host/record/record_host.h"
#include "intro/intro_driver.h"
#include "kit/kit.h"
#include "kit/settings.h"
#include "os/child_process.h"
#include "os/console_relay.h"
#include "pc/host.h"
#include "start/start.h"

namespace {

constexpr int kExitCommandLine = 1;
constexpr int kExitWriteFailed = 4;
constexpr int kExitSignalBase = 128;                // + the signal's number, as a shell reports it
constexpr const char* kModuleFileName = "VUNT.XM";  // the intro's music
// Without a module to measure, the intro is still given an hour.
constexpr double kFallbackTimeLimit = 3600;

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
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

void OnSignal(int signal) { g_stopSignal = signal; }

double g_from = 0;  // --from

// A section (--from) starts where a seek would land: the intro's graphics part runs
// in virtual time up to that moment with nothing recorded, then on as usual. A
// start past the intro's end is refused here, where its length is known: a seek
// would land on the end and make a file of its last frames.
int RunSeekableIntro(const IntroGraphicsPart& part) {
  if (part.lengthSeconds >= 0 && g_from > part.lengthSeconds) {
    std::fprintf(stderr,
                 "record: --from %g: the intro ends %.2f s into its graphics part, there is "
                 "nothing to record after it; no file written\n",
                 g_from, part.lengthSeconds);
    kit::Close();
    std::exit(kExitCommandLine);  // the exit handler removes the unfinished file
  }
  return vunt::RunSeekable({.run = part.run, .reset = part.reset, .lengthSeconds = part.lengthSeconds});
}

// Passes frames on and ends the run the orderly way when a signal asked for it.
class RunControl : public record::RecordSink {
 public:
  explicit RunControl(record::RecordSink* next, record::Progress* progress = nullptr)
      : next_(next), progress_(progress) {}
  void Frame(const uint8_t* pixels, const uint8_t* dac, bool changed) override {
    if (g_stopSignal && !pc::QuitRequested()) pc::RequestQuit();
    next_->Frame(pixels, dac, changed);
  }
  void Sound(const int16_t* samples, int frames) override { next_->Sound(samples, frames); }
  void Ended() override {
    // A stopped run's bar stays as it stood; a whole run's is shown complete.
    if (g_stopSignal && progress_) progress_->Break();
    next_->Ended();
  }

 private:
  record::RecordSink* next_;
  record::Progress* progress_;
};

class FrameCounter : public record::RecordSink {
 public:
  void Frame(const uint8_t*, const uint8_t*, bool) override {}
  void Sound(const int16_t*, int) override {}
};

// The number of frames a whole run makes, for the progress bar: a run without
// encoding takes about a second, done in a child process so this one starts fresh.
// 0 when it cannot be found out (or the intro does not end by the limit on its own).
int64_t g_countLimit = 0;
bool g_countEndsAtLimit = false;

int64_t CountFramesOfARun() {
  FrameCounter counter;
  RunControl control(&counter);
  record::RecordHost host(&control);
  host.SetFrameLimit(g_countLimit);
  pc::InstallHost(&host);
  kit::SetUnattended(true);
  const int code = IntroMain();
  return code == 0 && (g_countEndsAtLimit || !host.LimitReached()) ? host.Frames() : 0;
}

int64_t CountFrames(int64_t limit, bool endsAtLimit) {
  g_countLimit = limit;
  g_countEndsAtLimit = endsAtLimit;
  return os::RunInChildProcess(CountFramesOfARun);
}

// The stops are ours before anything is created, so that a signal at any moment
// takes the orderly way out. A stop the starting process chose to ignore (nohup)
// stays ignored.
void CatchStopSignals() {
  // A file size limit shows as a failed write (with a message), not a killed process.
  std::signal(SIGXFSZ, SIG_IGN);
  for (int stop : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    if (sigaction(stop, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(stop, &action, nullptr);
  }
}

// The way out after a stop signal: 128 + its number.
int Interrupted(record::Progress* progress) {
  if (progress) progress->Break();
  std::fprintf(stderr, "record: interrupted; no file written\n");
  return kExitSignalBase + g_stopSignal;
}

// The run's bound: what --to asks for, else the time after which the module has
// shown that it never ends the intro.
double LimitSeconds(const record::Options& options) {
  double limitSeconds = options.to;
  if (limitSeconds <= 0) {
    limitSeconds = record::IntroTimeLimit(kModuleFileName);
    if (limitSeconds <= 0) limitSeconds = kFallbackTimeLimit;
  }
  return limitSeconds;
}

// Runs the intro on the recorder's host; the intro's exit code.
int RunIntro(record::RecordHost* host) {
  pc::InstallHost(host);
  kit::SetUnattended(true);
  // What the intro prints (its closing message, errors) reaches a terminal the way
  // the intro's own run shows it: code page 437 in the terminal's characters.
  if (isatty(STDOUT_FILENO) == 1) {
    os::StartStdoutRelay({.terminalCharset = true});
    std::atexit(os::FinishStdoutRelay);
  }
  const int code = IntroMain();
  pc::InstallHost(nullptr);
  os::FinishStdoutRelay();
  return code;
}

// After an intro that ended normally, the runs that make no file: stopped by a
// signal, at the limit with no --to, with no frame at all. Their exit code; none
// when the file is to be finished.
std::optional<int> RefuseRun(const record::Options& options, double limitSeconds,
                             const record::RecordHost& host, record::Recorder* recorder,
                             record::Progress* progress) {
  if (recorder->Error().empty() && g_stopSignal) {
    recorder->Abort();
    return Interrupted(progress);
  }
  if (recorder->Error().empty() && host.LimitReached() && options.to <= 0) {
    recorder->Abort();
    progress->Break();
    std::fprintf(stderr,
                 "record: the intro has not ended after %.0f s: the music in %s never reaches the "
                 "intro's end (the intro itself would play on for ever); no file written. Give "
                 "--to SECONDS to record a part of it\n",
                 limitSeconds, kModuleFileName);
    return kExitIntroResources;
  }
  if (recorder->Error().empty() && host.Frames() == 0) {
    recorder->Abort();
    std::fprintf(stderr, "record: the intro showed no frame; no file written\n");
    return kExitWriteFailed;
  }
  return std::nullopt;
}

// --stats: where the time went.
void PrintStats(const record::Recorder& recorder, std::chrono::steady_clock::time_point started) {
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double played = recorder.Frames() * 1001.0 / 60000.0;
  const record::Timings& t = recorder.Time();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
  std::fprintf(stderr,
               "record: %lld frames (%.2f s of intro) in %.2f s: %.2fx real time; CPU time %.2f s "
               "(all threads)\n"
               "record: intro run %.2f s, scaling and colour %.2f s (%lld frames converted, %lld repeated), "
               "video encoder %.2f s, sound encoder %.2f s\n",
               static_cast<long long>(recorder.Frames()), played, wall, played / wall, cpu,
               wall - t.convert - t.video - t.sound, t.convert, static_cast<long long>(t.converted),
               static_cast<long long>(t.repeated), t.video, t.sound);
}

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
  CatchStopSignals();

  const double limitSeconds = LimitSeconds(options);
  // Counted as a whole run counts them: a section ends on the whole recording's frame.
  const int64_t limit = record::FramesIn(limitSeconds);
  SetGraphicsPartRunner(RunSeekableIntro);
  vunt::SetStartTime(options.from);
  g_from = options.from;

  // Set before the frame count, whose child run inherits it.
  kit::SetSoundChoice(options.sound ? kit::SoundChoice::kAlways : kit::SoundChoice::kNever);
  record::Progress progress(isatty(STDERR_FILENO) == 1);
  if (progress.Shown()) progress.SetTotal(CountFrames(limit, options.to > 0));
  if (g_stopSignal) return Interrupted(nullptr);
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

  RunControl sink(&recorder, &progress);
  record::RecordHost host(&sink);
  host.SetFrameLimit(limit);
  const int code = RunIntro(&host);
  if (code != kExitNormal) {
    recorder.Abort();
    return code;  // the intro has said why
  }
  if (const std::optional<int> refused = RefuseRun(options, limitSeconds, host, &recorder, &progress))
    return *refused;
  if (!recorder.Finish(&error)) {
    progress.Break();
    std::fprintf(stderr, "record: %s\n", error.c_str());
    return kExitWriteFailed;
  }
  progress.Finish(recorder.Frames());
  if (options.stats) PrintStats(recorder, started);
  return 0;
}
