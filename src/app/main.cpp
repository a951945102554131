// The intro program: picks the host, then runs the intro.
#include "app/frame_log.h"
#include "app/host_setup.h"
#include "intro/intro_driver.h"

int main() {
  app::StartHost("VUNT");
  app::SetUpFrameLog();
  return IntroMain();
}
