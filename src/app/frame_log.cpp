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
#include "pc/display.h"
#include "pc/vga.h"

namespace app {
namespace {

FILE* g_log = nullptr;
FILE* g_retraceLog = nullptr;
std::set<uint32_t> g_dumps, g_retraceDumps;
uint32_t g_retraces = 0;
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

std::set<uint32_t> NumberList(const char* text) {
  std::set<uint32_t> numbers;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ','))
    if (!item.empty()) numbers.insert(static_cast<uint32_t>(std::strtoul(item.c_str(), nullptr, 10)));
  return numbers;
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
        hash = (hash ^ static_cast<uint8_t>((v << 2) | (v >> 4))) * 1099511628211ull;
      }
    std::fprintf(g_retraceLog, "%u %lld %016llx\n", retrace, static_cast<long long>(t),
                 static_cast<unsigned long long>(hash));
    std::fflush(g_retraceLog);
  }
  if (g_retraceDumps.count(retrace)) {
    std::string error;
    std::string path = g_dumpDir + "/retrace-" + std::to_string(retrace) + ".png";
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
  if (dumps) g_dumps = NumberList(dumps);
  if (dir) g_dumpDir = dir;
  if (g_log || !g_dumps.empty()) SetFrameHook(OnFrame);
  const char* retraceLog = std::getenv("PIM_RETRACE_LOG");
  const char* retraceDumps = std::getenv("PIM_DUMP_RETRACES");
  if (retraceLog) {
    g_retraceLog = std::fopen(retraceLog, "w");
    if (!g_retraceLog) std::fprintf(stderr, "VUNT: cannot write the retrace log %s\n", retraceLog);
  }
  if (retraceDumps) g_retraceDumps = NumberList(retraceDumps);
  if (g_retraceLog || !g_retraceDumps.empty()) pc::SetRetraceHook(OnRetrace);
}

}  // namespace app
