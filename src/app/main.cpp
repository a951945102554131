// The intro program: picks the host, then runs the intro.
#include "app/frame_log.h"
#include "app/start.h"
#include "app/web_page.h"
#include "intro/intro_driver.h"

int main() {
  vunt::Start("VUNT", {.frameRate = 0});  // the music paces the intro
#ifdef __EMSCRIPTEN__
  app::ReportFramesToPage();
#else
  app::SetUpFrameLog();
#endif
  int code = IntroMain();
#ifndef __EMSCRIPTEN__
  if (!app::FinishFrameLog() && code == kExitNormal) code = vunt::kExitOutputFailed;
#endif
  return vunt::ExitStatus(code);
}
