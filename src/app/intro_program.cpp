// The intro program: picks the host, then runs the intro, which the watcher can
// seek in.
#include <cstdio>

#include "app/intro_frames.h"
#include "app/programs.h"
#include "intro/globals.h"
#include "intro/intro_driver.h"
#include "os/write_tracking.h"
#include "start/start.h"

namespace {

constexpr char kUsage[] =
    "Usage: vunt [--start SECONDS]\n"
    "  --start SECONDS  begin SECONDS into the graphics part (also PIM_START=SECONDS)\n"
    "  --help           this text\n"
    "Other arguments are ignored. The watcher's keys: F1 while it runs.\n";

int RunSeekableIntro(const IntroGraphicsPart& part) {
  return vunt::RunSeekable({.run = part.run, .reset = part.reset, .lengthSeconds = part.lengthSeconds});
}
}  // namespace

int app::IntroProgram(int argc, char** argv) {
  if (vunt::ParseStartArguments(argc, argv).help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!vunt::ReadStartTime(argc, argv, "VUNT")) return vunt::kExitBadStartTime;
  // The intro writes its window and its back buffer only from its own code (no
  // file is read into them): flushes and presents need compare only what it wrote.
  os::AllowWriteTracking();
  if (BackBuffer && BackBuffer->MEMData) os::TrackBufferWrites(BackBuffer->MEMData, BackBuffer->Size);
  vunt::Start("VUNT", {.frameRateMillihertz = 0});  // the music paces the intro
  app::WatchIntroFrames();
  SetGraphicsPartRunner(RunSeekableIntro);
  int code = IntroMain();
  if (!app::FinishIntroFrames() && code == kExitNormal) code = vunt::kExitOutputFailed;
  return vunt::ExitStatus(code);
}
