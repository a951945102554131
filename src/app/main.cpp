// The intro program: picks the host, then runs the intro.
#include "app/frame_log.h"
#include "start/web_files.h"
#include "intro/intro_driver.h"
#include "start/start.h"

int main() {
  vunt::Start("VUNT", {.frameRate = 0});  // the music paces the intro
#ifdef __EMSCRIPTEN__
  app::ReportFramesToPage();
#else
  app::SetUpFrameLog();
#endif
  return IntroMain();
}
