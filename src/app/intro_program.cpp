// The intro program: picks the host, then runs the intro, which the watcher can
// seek in.
#include "app/intro_frames.h"
#include "app/programs.h"
#include "intro/intro_driver.h"
#include "pc/window_watch.h"
#include "start/start.h"

namespace {
int RunSeekableIntro(const IntroGraphicsPart& part) {
  return vunt::RunSeekable({.run = part.run, .reset = part.reset, .lengthSeconds = part.lengthSeconds});
}
}  // namespace

int app::IntroProgram(int argc, char** argv) {
  if (!vunt::ReadStartTime(argc, argv, "VUNT")) return vunt::kExitBadStartTime;
  // The intro writes its window only from its own code: flushes need compare only
  // the pages it wrote.
  pc::AllowWindowWatch();
  vunt::Start("VUNT", {.frameRateMillihertz = 0});  // the music paces the intro
  app::WatchIntroFrames();
  SetGraphicsPartRunner(RunSeekableIntro);
  int code = IntroMain();
  if (!app::FinishIntroFrames() && code == kExitNormal) code = vunt::kExitOutputFailed;
  return vunt::ExitStatus(code);
}
