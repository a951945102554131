#include "intro/globals.h"

#include <new>

#include "effects/radial_tables.h"

PcxObject* Picture;
MemObject* BackBuffer;
PaletteObject* ScreenPalette;
volatile int32_t IntroDone;

void CreateGlobals() {
  Picture = new (std::nothrow) PcxObject(kPictureBytes);
  BackBuffer = new (std::nothrow) MemObject(kPictureBytes);
  ScreenPalette = new (std::nothrow) PaletteObject();
}

bool GlobalsComplete() {
  return Picture && Picture->PCXData && Picture->PCXPalette && BackBuffer && BackBuffer->MEMData &&
         ScreenPalette && ScreenPalette->Palette && ScreenPalette->Red && ScreenPalette->Green &&
         ScreenPalette->Blue && ScreenPalette->Hue && ScreenPalette->Saturation && ScreenPalette->Variation;
}

namespace {
// The program's static initialisers run after the run time's own; the globals are
// never destroyed, their memory goes back when the process ends.
struct GlobalsInitialiser {
  GlobalsInitialiser() { CreateGlobals(); }
} g_createGlobals;
// The second one: the angle unit, which every program of the library has from its
// start. The intro itself reads no angle table.
struct AngleUnitInitialiser {
  AngleUnitInitialiser() { AngleUnit = ComputeAngleUnit(); }
} g_computeAngleUnit;
}  // namespace
