// A small display check: the five bank bands in a colour ramp until Esc, then a fade.
#include "input/keyboard.h"
#include "pc/host.h"
#include "start/start.h"
#include "video/colour_registers.h"
#include "video/vesa_display.h"

int main() {
  vunt::Start("display_demo", {.frameRateMillihertz = 0, .title = "VUNT display demo"});
  SetVideoMode(0x101);
  FillBankPattern();
  for (int i = 0; i < 256; ++i) SetDacEntry(i, (i * 13) & 63, (i * 29) & 63, (i * 47) & 63);
  InstallKeyboard();
  while (!KeyState[1]) pc::Idle();
  FadeOutRetrace(1);
  RestoreKeyboard();
  SetVideoMode(3);
  return vunt::ExitStatus(0);
}
