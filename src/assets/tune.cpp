// The tune assembled: its instruments and patterns (tune_*.cpp) in a module.
#include "assets/tune.h"

#include <utility>
#include <vector>

#include "assets/tune_instruments.h"
#include "assets/tune_patterns.h"

namespace assets {

using formats::XmInstrument;
using formats::XmModule;

namespace tune {
namespace {

// Every instrument, at its number less one.
std::vector<XmInstrument> Instruments() {
  // kClap is the last instrument number, so the vector has one slot per instrument; put stores
  // number i at index i - 1 because the module's instrument numbers start at 1, and each number
  // from kKick to kClap is put once below.
  std::vector<XmInstrument> instruments(kClap);
  auto put = [&instruments](Instrument i, XmInstrument ins) { instruments[i - 1] = std::move(ins); };
  put(kKick, MakeKick());
  put(kSnare, MakeSnare());
  put(kHat, MakeHat(false));
  put(kOpenHat, MakeHat(true));
  put(kCrash, MakeCrash());
  put(kBass, MakeBass());
  put(kPad, MakePad());
  put(kPluck, MakePluck());
  put(kLead, MakeLead());
  put(kStab, MakeStab());
  // Both risers are measured in rows: 16 rows is the swell into the band in Opening, and 30 rows
  // spans the hits up to the break.
  put(kRiserShort, MakeRiser(16 * kRowSeconds, "riser"));
  put(kRiserLong, MakeRiser(30 * kRowSeconds, "long riser"));
  put(kReverseCrash, MakeReverseCrash());
  put(kImpact, MakeImpact());
  put(kGlitch, MakeGlitch());
  put(kShaker, MakeShaker());
  put(kClap, MakeClap());
  return instruments;
}

}  // namespace
}  // namespace tune

XmModule ComposeTune() {
  XmModule m;
  m.name = "VUNT";
  m.tracker = "pim make_assets";
  m.channels = kTuneChannels;
  m.speed = kTuneSpeed;
  m.tempo = kTuneTempo;
  m.restartPosition = kTuneRestart;
  m.linearFrequencies = true;

  m.instruments = tune::Instruments();
  // Pattern indices follow this list, so orders 0 to 4 play each pattern once; kTuneRestart (3)
  // makes the loop run GrooveA then GrooveB.
  m.patterns = {tune::Opening(), tune::BandEnters(), tune::RevealAndBreak(), tune::GrooveA(),
                tune::GrooveB()};
  m.orders = {0, 1, 2, 3, 4};
  return m;
}

}  // namespace assets
