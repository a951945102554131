// Seeking by re-running: a seek unwinds the program's seekable part out of its
// wait, puts its state and the machine's timers back as they were at the part's
// start, and runs it again in virtual time (pc::BeginFastRun) with nothing shown or
// heard until the moment sought. The whole intro re-runs in a fraction of a second,
// so no snapshots are kept: the state reached is the program's own, computed the
// way an uninterrupted run computed it.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/watch/notices.h"
#include "host/watch/seek_request.h"
#include "kit/kit.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/timer.h"
#include "start/frame_timer.h"
#include "start/start.h"
#include "tick/frame_tick.h"

namespace vunt {
namespace {

constexpr pc::Nanoseconds kSecond = 1'000'000'000;

// Thrown from the program's wait to the re-run below; never caught elsewhere.
struct SeekUnwind {
  pc::Nanoseconds target;  // from the part's start
  int64_t ticks = -1;      // or: where FrameTick has moved this far from the part's start
};

FrameTimerControl g_frameTimer;
double g_startTime = 0;
pc::Nanoseconds g_partStart = 0;  // machine time of the part's start
uint32_t g_partTick = 0, g_partFrame = 0;
double g_length = -1;
int64_t g_untilTicks = -1;  // the fast run's end in frame ticks, when it is given so

// PIM_SEEK_LOG=<file>: one line per seek, for measuring its latency: the steady
// clock (ns) when the request was taken and when the re-run reached the moment,
// then the positions (s) it went from and to.
struct SeekLog {
  std::FILE* file = nullptr;
  bool checked = false;
  int64_t requested = 0;
  double from = 0;
} g_seekLog;

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void NoteSeekRequested() {
  if (!g_seekLog.checked) {
    g_seekLog.checked = true;
    const char* path = std::getenv("PIM_SEEK_LOG");
    if (path && *path && !(g_seekLog.file = std::fopen(path, "w")))
      std::fprintf(stderr, "cannot write the seek log %s: %s\n", path, std::strerror(errno));
  }
  g_seekLog.requested = SteadyNs();
  g_seekLog.from = static_cast<double>(pc::Now() - g_partStart) / kSecond;
}

void NoteSeekDone() {
  if (!g_seekLog.file || g_seekLog.requested == 0) return;
  std::fprintf(g_seekLog.file, "%lld %lld %.3f %.3f\n", static_cast<long long>(g_seekLog.requested),
               static_cast<long long>(SteadyNs()), g_seekLog.from,
               static_cast<double>(pc::Now() - g_partStart) / kSecond);
  std::fflush(g_seekLog.file);
  g_seekLog.requested = 0;
}

pc::Nanoseconds Clamp(pc::Nanoseconds target) {
  target = std::max<pc::Nanoseconds>(0, target);
  if (g_length >= 0) target = std::min(target, static_cast<pc::Nanoseconds>(g_length * kSecond));
  return target;
}

SeekUnwind TargetOf(const host::watch::SeekRequest& request) {
  const pc::Nanoseconds now = pc::Now() - g_partStart;
  switch (request.kind) {
    case host::watch::SeekRequest::kBy:
      return {Clamp(now + static_cast<pc::Nanoseconds>(std::llround(request.seconds * kSecond)))};
    case host::watch::SeekRequest::kTo:
      return {Clamp(static_cast<pc::Nanoseconds>(request.seconds * kSecond))};
    case host::watch::SeekRequest::kStepBack: {
      // One frame tick back, counted in ticks: a time would fall between the re-run's
      // ticks wherever the first run's timer started a little after the part did.
      // The key paused already, and a Space after it may have resumed; one pressed
      // during a seek pauses now.
      if (request.pauseWhenTaken && !pc::TimePaused()) pc::PauseTime();
      const int64_t ticks = static_cast<int64_t>(FrameTick.load() - g_partTick) - 1;
      if (ticks <= 0) return {0};
      return {now, ticks};
    }
  }
  return {now};
}

void FinishFastRun() {
  g_untilTicks = -1;
  NoteSeekDone();
  // An output that counts its samples by the machine's time (the recorder's) takes
  // what fell due during the run now, as silence, so that the module goes on from
  // exactly the moment reached.
  pc::CurrentHost().AudioFramesPlayed();
  kit::EndReplay();
  pc::EndFastRun();
  if (pc::TimePaused()) return;  // the pause line says where
  char position[64];
  host::watch::Notify(host::watch::PositionText(static_cast<double>(pc::Now() - g_partStart) / kSecond,
                                                position, sizeof position));
}

void OnIdle() {
  if (pc::FastRunning()) {
    const bool ticksReached =
        g_untilTicks >= 0 && static_cast<int64_t>(FrameTick.load() - g_partTick) >= g_untilTicks;
    if (ticksReached || pc::Now() >= pc::FastRunUntil()) FinishFastRun();
    return;
  }
  if (auto request = host::watch::TakeSeekRequest()) {
    NoteSeekRequested();
    throw TargetOf(*request);
  }
}

// Everything the part started is stopped and the clock goes back to the part's
// start; from there the part runs fast to `target`.
void BeginRun(pc::Nanoseconds target, int64_t ticks) {
  g_untilTicks = ticks;
  pc::StopAllTimers();
  pc::BeginFastRun(g_partStart, g_partStart + target);
  kit::BeginReplay(g_partStart + target);
  FrameTick.store(g_partTick);
  if (g_frameTimer.setFrame) g_frameTimer.setFrame(g_partFrame);
  if (g_frameTimer.restart) g_frameTimer.restart();
  // At the part's start itself there is nothing to run through: its first frame is
  // shown (and reported) as in the first run.
  if (target == 0 && ticks < 0) FinishFastRun();
}

}  // namespace

void SetFrameTimerControl(const FrameTimerControl& control) { g_frameTimer = control; }

void SetStartTime(double seconds) { g_startTime = std::max(0.0, seconds); }

StartArguments ParseStartArguments(int argc, char** argv) {
  StartArguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--start") {
      arguments.startWithoutValue = i + 1 >= argc;
      arguments.start = arguments.startWithoutValue ? nullptr : argv[++i];
    } else if (arg.rfind("--start=", 0) == 0) {
      arguments.start = argv[i] + 8;
      arguments.startWithoutValue = false;
    } else if (arg == "--help") {
      arguments.help = true;
    } else {
      arguments.ignored.push_back(arg);
    }
  }
  return arguments;
}

bool ReadStartTime(int argc, char** argv, const char* programName) {
  const StartArguments arguments = ParseStartArguments(argc, argv);
  if (!arguments.ignored.empty()) {
    std::string list;
    for (const std::string& arg : arguments.ignored) list += (list.empty() ? "\"" : ", \"") + arg + "\"";
    std::fprintf(stderr, "%s: ignoring %s (only --start SECONDS and --help are read)\n", programName,
                 list.c_str());
  }
  if (arguments.startWithoutValue) {
    std::fprintf(stderr, "%s: --start needs a time in seconds, such as --start 12.5\n", programName);
    return false;
  }
  const char* value = arguments.start;
  std::string from = "--start";
  if (!value) {
    value = std::getenv("PIM_START");
    from = "PIM_START";
    if (!value || !*value) return true;  // unset or empty: from the start
  }
  double seconds = 0;
  if (!ParseDecimalSeconds(value, &seconds) || seconds > 1e9) {
    std::fprintf(stderr, "%s: %s \"%s\" is not a time in seconds (0 or more, such as 12.5)\n", programName,
                 from.c_str(), value);
    return false;
  }
  SetStartTime(seconds);
  return true;
}

int RunSeekable(const SeekablePart& part) {
  g_partStart = pc::Now();
  g_partTick = FrameTick.load();
  g_partFrame = g_frameTimer.frame ? g_frameTimer.frame() : 0;
  g_length = part.lengthSeconds;
  // The frame timer's periods count from here in every run of the part.
  if (g_frameTimer.restart) g_frameTimer.restart();
  host::watch::SetGraphicsStart(g_partStart);
  host::watch::SetSeekable(true, g_length);
  pc::SetIdleHook(OnIdle);
  const pc::Nanoseconds start = Clamp(static_cast<pc::Nanoseconds>(std::llround(g_startTime * kSecond)));
  g_untilTicks = -1;
  if (start > 0) {
    pc::BeginFastRun(g_partStart, g_partStart + start);
    kit::BeginReplay(g_partStart + start);
  }
  int code = 0;
  for (;;) {
    try {
      code = part.run();
      break;
    } catch (const SeekUnwind& seek) {
      pc::StopAllTimers();  // no interrupt breaks in while the state is put back
      if (part.reset) part.reset();
      BeginRun(seek.target, seek.ticks);
    }
  }
  // A part that ended before the moment sought (past its end) ends as it would have.
  if (pc::FastRunning()) FinishFastRun();
  pc::SetIdleHook(nullptr);
  host::watch::SetSeekable(false);
  return code;
}

}  // namespace vunt
