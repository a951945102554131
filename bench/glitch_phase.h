// The intro's state in its glitch phase (music position 2, row 40, all six reveals
// done) as its driver prepares it, once the picture is loaded: mode 101h, the
// picture's colours in the registers and in the palette engine, an empty back
// buffer. For the benchmarks that time a glitch frame.
#pragma once
#include <cstring>

#include "intro/globals.h"
#include "intro/timeline.h"
#include "music/music.h"
#include "palette/palette_object.h"
#include "video/vesa_display.h"

inline void EnterGlitchPhase() {
  SetVideoMode(0x101);
  Picture->ApplyPalette();
  ScreenPalette->SetPalette(Picture->PCXPalette);
  ScreenPalette->PaletteToRgb();
  ScreenPalette->RgbToHsvAll();
  std::memset(BackBuffer->MEMData, 0, kPictureBytes);
  currentStatus.position = 2;
  currentStatus.row = 40;
  Stage = 2;
  PreviousStage = 2;
  RevealStep = 4;
  GlitchOn = false;
  RandomState = 1;
  IntroDone = 0;
}
