#include "intro/intro_driver.h"

#include <cstdio>
#include <cstring>

#include "input/keyboard.h"
#include "intro/globals.h"
#include "intro/timeline.h"
#include "kit/kit.h"
#include "music/music.h"
#include "tick/frame_tick.h"
#include "video/vesa_display.h"

const char kClosingMessage[] =
    "Om 5 Minuter Kommer Str\xF6mmen Tillbaka...\n"
    "[L\xE4s 5 timmar]...\n"
    "DAVEVAR - [Blorvak]\n";

namespace {

constexpr const char* kModuleFile = "VUNT.XM";
constexpr const char* kPictureFile = "ZOK.PCX";
constexpr uint32_t kFallbackTickRate = 60000;
constexpr int32_t kPictureWidth = kScreenWidth;
constexpr int32_t kPictureHeight = kScreenHeight;

FrameHook g_frameHook = nullptr;
GraphicsPartRunner g_partRunner = nullptr;

// A kit failure once the keyboard and the display are ours gives both back before
// the message, so it lands on a text screen that reads keys again.
void RestoreMachineOnFatalError() {
  RestoreKeyboard();
  SetVideoMode(3);
}

bool PictureIsUsable(int32_t result) {
  return result == 0 && Picture->Width == kPictureWidth && Picture->Height == kPictureHeight;
}

// From the mode set to the end of the frame loop; the frame loop's state starts
// as it was left by ResetGraphics.
int RunGraphics() {
  SetVideoMode(0x101);
  Picture->ApplyPalette();
  InstallKeyboard();
  SetMusicFatalCleanup(RestoreMachineOnFatalError);
  ScreenPalette->SetPalette(Picture->PCXPalette);
  ScreenPalette->PaletteToRgb();
  ScreenPalette->RgbToHsvAll();
  MusicStart();

  uint32_t frame = 0;
  while (IntroDone == 0) {
    if (KeyState[1]) IntroDone = 1;  // the frame still runs to its end
    MusicPoll();
    TimelineStep();
    GlitchStep();
    PresentBackBuffer(BackBuffer);
    if (g_frameHook) g_frameHook(frame);
    ++frame;
    WaitForTick();
  }

  return kExitNormal;
}

// What the graphics part changes, back to how the start left it.
void ResetGraphics() {
  RestoreKeyboard();
  SetMusicFatalCleanup(nullptr);
  IntroDone = 0;
  Stage = PreviousStage = RevealStep = 0;
  GlitchOn = false;
  RandomState = 1;
  std::memset(BackBuffer->MEMData, 0, kPictureBytes);
  currentStatus = polledStatus = PlayStatus{};
  previousPosition = previousRow = 0;
}

// The intro ends once the music is heard at row 62 of position 2.
double IntroLength() { return MusicTimeAt(2, 62); }

}  // namespace

void SetFrameHook(FrameHook hook) { g_frameHook = hook; }
void SetGraphicsPartRunner(GraphicsPartRunner runner) { g_partRunner = runner; }

int IntroMain() {
  // Nothing may run on a buffer that is not there.
  if (!GlobalsComplete()) {
    std::printf("VUNT: not enough memory for the picture, the back buffer and the palette.\n");
    return kExitIntroResources;
  }
  IntroDone = 0;
  Stage = 0;

  MusicInit(kModuleFile, kFallbackTickRate, 0);

  // The intro is not shown on a picture that was not read: the kit is closed again
  // (still in text mode) and the program ends with a message that names the file.
  if (!PictureIsUsable(Picture->LoadPcx(kPictureFile))) {
    kit::Close();
    std::printf(
        "VUNT: cannot use the picture \"%s\": it is missing, unreadable, damaged or not "
        "640x480 with 256 colours.\n",
        kPictureFile);
    return kExitIntroResources;
  }

  // Where a runner is set (the program's seek machinery), it runs the graphics part
  // and may run it again from its start.
  if (g_partRunner)
    g_partRunner(IntroGraphicsPart{RunGraphics, ResetGraphics, IntroLength()});
  else
    RunGraphics();

  MusicStop();
  RestoreKeyboard();
  SetMusicFatalCleanup(nullptr);
  SetVideoMode(3);
  std::fputs(kClosingMessage, stdout);
  return kExitNormal;
}
