#include "app/intro_frames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "intro/intro_driver.h"
#include "intro/timeline.h"
#include "music/music.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "pc/vga.h"
#include "start/desktop/frame_dumps.h"
#include "start/start.h"
#include "tick/frame_tick.h"

namespace app {
namespace {

FILE* g_log = nullptr;
FILE* g_retraceLog = nullptr;
std::unique_ptr<vunt::FrameDumps> g_dumps, g_retraceDumps;
uint32_t g_retraces = 0;
bool g_logFailed = false;  // a log that was asked for is not whole

// A log that cannot be written (a full disk) says so once and stops there; the
// program's exit code says so again at the end.
void LogFailed(FILE** log, const char* what) {
  const int error = errno;
  std::fprintf(stderr, "VUNT: cannot write the %s: %s; it ends here\n", what,
               error ? std::strerror(error) : "write error");
  std::fclose(*log);
  *log = nullptr;
  g_logFailed = true;
}

void OnFrame(uint32_t frame) {
  if (pc::FastRunning()) return;  // a seek's re-run: nothing of it is shown
  if (g_log) {
    errno = 0;
    if (std::fprintf(g_log, "%u %u %u %u %u %d %d %d\n", frame, FrameTick.load(), currentStatus.position,
                     currentStatus.pattern, currentStatus.row, Stage, RevealStep, GlitchOn ? 1 : 0) < 0 ||
        std::fflush(g_log) != 0)
      LogFailed(&g_log, "frame log");
  }
  g_dumps->Frame(frame, "VUNT");
}

void OnRetrace(pc::Nanoseconds t) {
  if (!pc::GraphicsMode()) return;
  pc::FlushWindow();
  const uint32_t retrace = g_retraces++;
  if (g_retraceLog) {
    const uint8_t* pixels = pc::DisplayMemory();
    const uint8_t* dac = pc::ColourTable();
    uint64_t hash = 14695981039346656037ull;
    for (uint32_t i = 0; i < pc::kScreenBytes; ++i)
      for (int k = 0; k < 3; ++k) {
        const uint8_t v = dac[pixels[i] * 3 + k];
        hash = (hash ^ pc::DacLevel8(v)) * 1099511628211ull;
      }
    errno = 0;
    if (std::fprintf(g_retraceLog, "%u %lld %016llx\n", retrace, static_cast<long long>(t),
                     static_cast<unsigned long long>(hash)) < 0 ||
        std::fflush(g_retraceLog) != 0)
      LogFailed(&g_retraceLog, "retrace log");
  }
  g_retraceDumps->Frame(retrace, "VUNT");
}

}  // namespace

void WatchIntroFrames() {
  // A variable set to nothing (`PIM_FRAME_LOG= make run`) counts as not set.
  const char* log = std::getenv("PIM_FRAME_LOG");
  if (log && *log == '\0') log = nullptr;
  if (log) {
    g_log = std::fopen(log, "wb");  // the same bytes on every system (no CR on Windows)
    if (!g_log) {
      std::fprintf(stderr, "VUNT: cannot write the frame log %s: %s\n", log, std::strerror(errno));
      g_logFailed = true;
    }
  }
  g_dumps = std::make_unique<vunt::FrameDumps>();
  if (g_log || g_dumps->Any()) SetFrameHook(OnFrame);
  // An empty PIM_RETRACE_LOG= means off, like the other diagnostic variables.
  const char* retraceLog = std::getenv("PIM_RETRACE_LOG");
  if (retraceLog && *retraceLog) {
    g_retraceLog = std::fopen(retraceLog, "wb");
    if (!g_retraceLog) {
      std::fprintf(stderr, "VUNT: cannot write the retrace log %s: %s\n", retraceLog, std::strerror(errno));
      g_logFailed = true;
    }
  }
  g_retraceDumps = std::make_unique<vunt::FrameDumps>("PIM_DUMP_RETRACES", "retrace");
  for (const vunt::FrameDumps* dumps : {g_dumps.get(), g_retraceDumps.get()}) {
    if (dumps->Error().empty()) continue;
    std::fprintf(stderr, "VUNT: %s\n", dumps->Error().c_str());
    std::exit(vunt::kExitNoHost);  // set up otherwise than asked, the run would be of no use
  }
  if (g_retraceLog || g_retraceDumps->Any()) pc::SetRetraceHook(OnRetrace);
}

bool FinishIntroFrames() {
  SetFrameHook(nullptr);
  pc::SetRetraceHook(nullptr);
  for (FILE** log : {&g_log, &g_retraceLog}) {
    if (!*log) continue;
    const bool closed = std::fclose(*log) == 0;
    if (!closed) {
      std::fprintf(stderr, "VUNT: cannot write the %s: %s\n", log == &g_log ? "frame log" : "retrace log",
                   std::strerror(errno));
      g_logFailed = true;
    }
    *log = nullptr;
  }
  return !g_logFailed;
}

}  // namespace app
