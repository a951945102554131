// The intro program: picks the host, then runs the intro.
#include "app/programs.h"

#include "app/intro_frames.h"
#include "intro/intro_driver.h"
#include "start/start.h"

int app::IntroProgram() {
  vunt::Start("VUNT", {.frameRateMillihertz = 0});  // the music paces the intro
  app::WatchIntroFrames();
  int code = IntroMain();
  if (!app::FinishIntroFrames() && code == kExitNormal) code = vunt::kExitOutputFailed;
  return vunt::ExitStatus(code);
}
