#include "app/frame_log.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "host/screen_png.h"
#include "intro/intro_driver.h"
#include "tick/frame_tick.h"
#include "intro/timeline.h"
#include "music/music.h"

namespace app {
namespace {

FILE* g_log = nullptr;
std::set<uint32_t> g_dumps;
std::string g_dumpDir = ".";

void OnFrame(uint32_t frame) {
  if (g_log) {
    std::fprintf(g_log, "%u %u %u %u %u %d %d %d\n", frame, FrameTick.load(),
                 currentStatus.position, currentStatus.pattern, currentStatus.row, Stage,
                 RevealStep, GlitchOn ? 1 : 0);
    std::fflush(g_log);
  }
  if (g_dumps.count(frame)) {
    std::string error;
    std::string path = g_dumpDir + "/frame-" + std::to_string(frame) + ".png";
    if (!host::WriteScreenPng(path, &error)) std::fprintf(stderr, "VUNT: %s\n", error.c_str());
  }
}

}  // namespace

void SetUpFrameLog() {
  const char* log = std::getenv("PIM_FRAME_LOG");
  const char* dumps = std::getenv("PIM_DUMP_FRAMES");
  const char* dir = std::getenv("PIM_DUMP_DIR");
  if (log) {
    g_log = std::fopen(log, "w");
    if (!g_log) std::fprintf(stderr, "VUNT: cannot write the frame log %s\n", log);
  }
  if (dumps) {
    std::stringstream list(dumps);
    std::string item;
    while (std::getline(list, item, ','))
      if (!item.empty()) g_dumps.insert(static_cast<uint32_t>(std::strtoul(item.c_str(), nullptr, 10)));
  }
  if (dir) g_dumpDir = dir;
  if (g_log || !g_dumps.empty()) SetFrameHook(OnFrame);
}

}  // namespace app
