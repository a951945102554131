// The tune's instruments (tune_drums.cpp, tune_tones.cpp), by the numbers the
// patterns play them with.
#pragma once
#include <cstdint>

#include "assets/formats/xm.h"
#include "assets/tune.h"

namespace assets::tune {

enum Instrument : uint8_t {
  kKick = 1,
  kSnare,
  kHat,
  kOpenHat,
  kCrash,
  kBass,
  kPad,
  kPluck,
  kLead,
  kStab,
  kRiserShort,
  kRiserLong,
  kReverseCrash,
  kImpact,
  kGlitch,
  kShaker,
  kClap,
};

// Seconds per row at the song's speed and tempo.
inline constexpr double kRowSeconds = 2.5 * kTuneSpeed / kTuneTempo;

// Drums and effects.
formats::XmInstrument MakeKick();
formats::XmInstrument MakeSnare();
formats::XmInstrument MakeHat(bool open);
formats::XmInstrument MakeCrash();
formats::XmInstrument MakeReverseCrash();
formats::XmInstrument MakeRiser(double seconds, const char* name);
formats::XmInstrument MakeImpact();
formats::XmInstrument MakeGlitch();
formats::XmInstrument MakeShaker();
formats::XmInstrument MakeClap();

// Tuned instruments, one sample per octave.
formats::XmInstrument MakeBass();
formats::XmInstrument MakePad();
formats::XmInstrument MakePluck();
formats::XmInstrument MakeLead();
formats::XmInstrument MakeStab();

}  // namespace assets::tune
