/*
 * Writes one line per intro frame (frame, tick, music position, pattern, row and intro state) to
 * the PIM_FRAME_LOG file and hands each frame to the picture dumps; SetUpFrameLog hooks OnFrame
 * only when the log opened or a dump was asked for.
 */
#include "app/frame_log.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/frame_dumps.h"
#include "intro/intro_driver.h"
#include "tick/frame_tick.h"
#include "intro/timeline.h"
#include "music/music.h"

namespace app {
namespace {

FILE* g_log = nullptr;
std::unique_ptr<FrameDumps> g_dumps;

void OnFrame(uint32_t frame) {
  if (g_log) {
    std::fprintf(g_log, "%u %u %u %u %u %d %d %d\n", frame, FrameTick.load(),
                 currentStatus.position, currentStatus.pattern, currentStatus.row, Stage,
                 RevealStep, GlitchOn ? 1 : 0);
    // Flushing each line keeps every finished frame on disk even if the run ends without closing
    // the file.
    std::fflush(g_log);
  }
  // g_dumps is made before the hook is set, so it is never null here.
  g_dumps->Frame(frame, "VUNT");
}

}  // namespace

void SetUpFrameLog() {
  const char* log = std::getenv("PIM_FRAME_LOG");
  if (log) {
    g_log = std::fopen(log, "w");
    if (!g_log) std::fprintf(stderr, "VUNT: cannot write the frame log %s\n", log);
  }
  g_dumps = std::make_unique<FrameDumps>();
  if (g_log || g_dumps->Any()) SetFrameHook(OnFrame);
}

}  // namespace app
