// The tune's tuned instruments, each a sample per octave: bass, pad and lead looped
// tones, pluck and stab one-shots.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "assets/synth.h"
#include "assets/tune_instruments.h"

namespace assets::tune {

using formats::XmEnvelope;
using formats::XmInstrument;
using formats::XmSample;

namespace {

// Played back at this rate, a 256-point cycle repeats kC4 times a second, so every looped tone
// below sounds at C-4 at its base rate and the tracker transposes from there.
constexpr double kTonalCycle = 256;  // points per cycle of the looped tones, tuned to C-4
const double kTonalRate = kC4 * kTonalCycle;

// A negative sustain means no sustain point; clamping it to 0 keeps the cast to uint8_t from
// wrapping.
XmEnvelope Envelope(std::vector<formats::XmEnvelopePoint> points, int sustain) {
  XmEnvelope e;
  e.points = std::move(points);
  e.enabled = true;
  e.sustain = sustain >= 0;
  e.sustainPoint = static_cast<uint8_t>(std::max(sustain, 0));
  return e;
}

}  // namespace

XmInstrument MakeBass() {
  XmInstrument ins = PerOctave("bass", 1, 3, [](int octave) {
    const int harmonics = HarmonicsForOctave(octave, 15000, 100);
    // The filter closes over the first ~0.3 s of a note at this octave, then holds.
    const double noteHz = kC4 * std::pow(2.0, octave - 4);
    // The floor of 12 keeps at least 13 cycles, so the division by cycles - 1 below is never by 0;
    // for a 40 Hz note, 0.3 * 40 = 12, giving 13 cycles.
    const int cycles = std::max(12, static_cast<int>(0.3 * noteHz)) + 1;
    auto spectrum = [cycles](int n, double p) {
      // held grows as p * cycles / (cycles - 1) and is clamped at 1; with 13 cycles it reaches 1
      // at p = 12/13 and stays there, which makes the final cycle's spectrum fixed.
      const double held = std::min(1.0, p * cycles / (cycles - 1));
      // The cutoff harmonic falls from 19.5 at held = 0 to about 3.79 at held = 1.
      const double cut = 3.5 + 16.0 * std::exp(-held * 4.0);
      // Odd harmonics at 1/n, even ones at 0.55/n.
      const double shape = (n % 2 ? 1.0 : 0.55) / n;
      // A fourth-order roll-off: at n = cut the amplitude is shape / sqrt(2), and above it falls
      // as (cut / n) squared.
      return shape / std::sqrt(1.0 + std::pow(n / cut, 4.0));
    };
    std::vector<float> x = HarmonicTone(static_cast<int>(kTonalCycle), cycles, harmonics, spectrum);
    XmSample s = Looped("bass", x, static_cast<uint32_t>(kTonalCycle), kTonalRate);
    s.volume = 46;
    return s;
  });
  // Points are (tick, level): full attack, 50 by tick 8, 40 by tick 40; sustain index 2 holds 40
  // until key off, after which fadeout 2200 applies.
  ins.volumeEnvelope = Envelope({{0, 64}, {8, 50}, {40, 40}}, 2);
  ins.fadeout = 2200;
  return ins;
}

XmInstrument MakePad() {
  XmInstrument ins = PerOctave("pad", 3, 5, [](int octave) {
    const int harmonics = HarmonicsForOctave(octave, 11000, 60);
    auto spectrum = [](int n, double) { return 1.0 / n / std::sqrt(1.0 + std::pow(n / 12.0, 4.0)); };
    // Three saws 1/128 apart in pitch: a slow chorus that repeats every 128 cycles.
    std::vector<float> x = DetunedTone(static_cast<int>(kTonalCycle), 128, {-1, 0, 1}, harmonics, spectrum);
    // The loop covers the whole 128-cycle buffer, so the chorus beating returns to its start at
    // the loop point.
    XmSample s = Looped("pad", x, static_cast<uint32_t>(x.size()), kTonalRate);
    s.volume = 30;
    return s;
  });
  // A swell from 0 to 64 over 14 ticks, then it settles to a sustained 52.
  ins.volumeEnvelope = Envelope({{0, 0}, {14, 64}, {60, 52}}, 2);
  ins.fadeout = 700;
  return ins;
}

XmInstrument MakePluck() {
  XmInstrument ins = PerOctave("pluck", 3, 5, [](int octave) {
    const double hz = kC4 * std::pow(2.0, octave - 4);
    // The period is rounded to whole samples at the mix rate, so the plucked string's true pitch
    // is kMixRate / period.
    const int period = static_cast<int>(std::lround(kMixRate / hz));
    // A seed that differs per octave and stays the same from run to run.
    std::vector<float> x = Pluck(period, 1.1, 0.55, static_cast<uint32_t>(37 + octave));
    Filter(x, FilterKind::kHighPass, 60, 0.7);
    FadeEnds(x, 16, 2000);
    // The rate works out to kC4 * period; at that rate one rounded period lasts exactly 1/kC4 s,
    // so the rounding error moves into the rate and the sample still plays as C-4.
    XmSample s = OneShot("pluck", x, kMixRate * kC4 / (kMixRate / period));
    s.volume = 40;
    return s;
  });
  return ins;
}

XmInstrument MakeLead() {
  XmInstrument ins = PerOctave("lead", 4, 6, [](int octave) {
    const int harmonics = HarmonicsForOctave(octave, 14000, 90);
    // Duty sweeps once per 64 cycles: about 4 Hz of pulse-width motion at A-4.
    std::vector<float> x = PwmTone(static_cast<int>(kTonalCycle), 64, harmonics, 0.32, 0.14, 0.35);
    XmSample s = Looped("lead", x, static_cast<uint32_t>(x.size()), kTonalRate);
    s.volume = 34;
    return s;
  });
  // A fast two-tick attack, then it settles to a sustained 50.
  ins.volumeEnvelope = Envelope({{0, 0}, {2, 64}, {14, 50}}, 2);
  ins.fadeout = 1400;
  ins.vibratoSweep = 48;
  ins.vibratoDepth = 3;
  ins.vibratoRate = 12;
  return ins;
}

XmInstrument MakeStab() {
  XmInstrument ins = PerOctave("stab", 3, 5, [](int octave) {
    const int harmonics = HarmonicsForOctave(octave, 15000, 70);
    auto spectrum = [](int n, double t) {
      // The cutoff starts at harmonic 33 and closes toward 3 with time constant 0.12, while the
      // whole tone decays with time constant 0.35.
      const double cut = 3.0 + 30.0 * std::exp(-t / 0.12);
      return std::exp(-t / 0.35) / n / std::sqrt(1.0 + std::pow(n / cut, 4.0));
    };
    // Three partials about 0.6% apart around kC4 beat against each other.
    std::vector<float> x = AdditiveOneShot(1.1, {kC4 * 0.994, kC4, kC4 * 1.006}, harmonics, spectrum);
    FadeEnds(x, 24, 2000);
    XmSample s = OneShot("stab", x, kMixRate);
    s.volume = 30;
    return s;
  });
  return ins;
}

}  // namespace assets::tune
