// The tune's drums and effects: noise, metal and swept tones, shaped into one-shot
// samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "assets/synth.h"
#include "assets/tune_instruments.h"

namespace assets::tune {

using formats::XmInstrument;
using formats::XmSample;

namespace {

// Exponential fall: at t = tau the gain is about 0.37, at 3 tau about 0.05.
double Decay(double t, double tau) { return std::exp(-t / tau); }

// Inharmonic square partials: the metallic part of hats and cymbals.
std::vector<float> Metal(double seconds, double scale) {
  // Each partial is a square wave (the sign of its sine), and dividing the sum of six by 6 keeps
  // the result within -1..1. scale shifts every partial together, e.g. 1.9 for hats, 1.37 for the
  // crash.
  static constexpr double kPartials[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  std::vector<float> x(static_cast<size_t>(seconds * kMixRate));
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / kMixRate;
    double v = 0;
    for (double f : kPartials) v += std::sin(2 * kPi * f * scale * t) > 0 ? 1.0 : -1.0;
    x[i] = static_cast<float>(v / 6.0);
  }
  return x;
}

std::vector<float> WhiteNoise(double seconds, uint32_t seed) {
  // A fixed seed per sound makes the same noise on every build; the drums use different seeds so
  // they do not share a waveform.
  Noise n(seed);
  std::vector<float> x(static_cast<size_t>(seconds * kMixRate));
  for (float& v : x) v = static_cast<float>(n.Next());
  return x;
}

void Shape(std::vector<float>& x, const std::function<double(double)>& gain) {
  // gain receives seconds since the start, not position, so envelopes keep their times whatever
  // the length.
  for (size_t i = 0; i < x.size(); ++i) x[i] *= static_cast<float>(gain(i / kMixRate));
}

XmInstrument Drum(const char* name, std::vector<float> x, uint8_t volume, uint8_t panning) {
  // Fades 8 points in and 256 out so the one-shot neither clicks at its start nor cuts off on a
  // step.
  FadeEnds(x, 8, 256);
  XmInstrument ins;
  ins.name = name;
  // Made at kMixRate and played at that rate on C-4, the note every pattern gives the drums.
  XmSample s = OneShot(name, x, kMixRate);
  s.volume = volume;
  s.panning = panning;
  ins.samples.push_back(s);
  return ins;
}

std::vector<float> CrashSound(double seconds) {
  std::vector<float> x = Metal(seconds, 1.37);
  std::vector<float> n = WhiteNoise(seconds, 19);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.35f * x[i] + 0.8f * n[i];
  Filter(x, FilterKind::kHighPass, 3200, 0.7);
  Filter(x, FilterKind::kLowPass, 14000, 0.7);
  // A 2 ms attack ramp, then a long 0.7 s tail mixed with a fast 0.08 s one for the initial
  // splash.
  Shape(x, [](double t) { return std::min(1.0, t / 0.002) * (0.7 * Decay(t, 0.7) + 0.3 * Decay(t, 0.08)); });
  return x;
}

}  // namespace

XmInstrument MakeKick() {
  std::vector<float> x(static_cast<size_t>(0.5 * kMixRate));
  Noise noise(7);
  double phase = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = i / kMixRate;
    // The pitch falls from 176 Hz to 46 Hz. Accumulating the phase keeps the wave continuous as
    // the frequency changes.
    const double f = 46 + 130 * Decay(t, 0.03);
    phase += 2 * kPi * f / kMixRate;
    const double body = std::sin(phase) * (0.75 * Decay(t, 0.22) + 0.25 * Decay(t, 0.05));
    const double click = noise.Next() * Decay(t, 0.0015) * 0.4;
    // tanh bounds the sum to -1..1 and saturates the start of the hit.
    x[i] = static_cast<float>(std::tanh(1.8 * (body + click)));
  }
  return Drum("kick", x, 64, 128);
}

XmInstrument MakeSnare() {
  // The rattle of the wires is most of a snare's sound: bright noise with a tail,
  // over a short tuned body.
  std::vector<float> noise = WhiteNoise(0.36, 11);
  Filter(noise, FilterKind::kHighPass, 2200, 0.7);
  Filter(noise, FilterKind::kLowPass, 13000, 0.7);
  std::vector<float> x(noise.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = i / kMixRate;
    const double body = 0.6 * std::sin(2 * kPi * 186 * t) * Decay(t, 0.04) +
                        0.3 * std::sin(2 * kPi * 334 * t) * Decay(t, 0.025);
    x[i] = static_cast<float>(
        std::tanh(1.3 * (body + 1.6 * noise[i] * (0.6 * Decay(t, 0.03) + 0.4 * Decay(t, 0.11)))));
  }
  return Drum("snare", x, 50, 140);
}

XmInstrument MakeHat(bool open) {
  const double seconds = open ? 0.6 : 0.12;
  std::vector<float> x = Metal(seconds, 1.9);
  // Different seeds make the open and closed hats distinct noises.
  std::vector<float> n = WhiteNoise(seconds, open ? 13 : 17);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.6f * x[i] + 0.5f * n[i];
  Filter(x, FilterKind::kHighPass, 5200, 0.7);
  Filter(x, FilterKind::kLowPass, 15000, 0.7);
  Shape(x, [open](double t) { return Decay(t, open ? 0.2 : 0.05); });
  return Drum(open ? "open hat" : "hat", x, open ? 52 : 60, open ? 64 : 196);
}

XmInstrument MakeCrash() { return Drum("crash", CrashSound(2.5), 34, 96); }

XmInstrument MakeReverseCrash() {
  // Swells into the downbeat it is placed before: exactly eight rows long.
  std::vector<float> x = CrashSound(8 * kRowSeconds);
  std::reverse(x.begin(), x.end());
  // The ramp rises from 0 to 1 at the last point, steepening toward it.
  Shape(x, [](double t) { return std::pow(t / (8 * kRowSeconds), 1.5); });
  return Drum("reverse crash", x, 36, 160);
}

XmInstrument MakeRiser(double seconds, const char* name) {
  std::vector<float> x = WhiteNoise(seconds, 23);
  SweptBandPass(
      x, [](double p) { return 250.0 * std::pow(36.0, p); }, 3.0);
  std::vector<float> tone(x.size());
  double phase = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double p = static_cast<double>(i) / x.size();
    // The tone rises three octaves, 110 Hz to 880 Hz, and gets louder with p.
    phase += 2 * kPi * (110.0 * std::pow(8.0, p)) / kMixRate;
    tone[i] = static_cast<float>(0.15 * std::sin(phase) * p);
  }
  for (size_t i = 0; i < x.size(); ++i) {
    const double p = static_cast<double>(i) / x.size();
    // The p * p envelope keeps the start near silent: at the halfway point the gain is 0.25.
    x[i] = static_cast<float>((x[i] * 3.0 + tone[i]) * p * p);
  }
  return Drum(name, x, 34, 128);
}

XmInstrument MakeImpact() {
  std::vector<float> x(static_cast<size_t>(2.8 * kMixRate));
  std::vector<float> n = WhiteNoise(2.8, 29);
  Filter(n, FilterKind::kLowPass, 1800, 0.9);
  double phase = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = i / kMixRate;
    // The pitch drops from 116 Hz to 36 Hz within about a quarter second.
    phase += 2 * kPi * (36 + 80 * Decay(t, 0.07)) / kMixRate;
    x[i] =
        static_cast<float>(std::tanh(2.0 * (std::sin(phase) * Decay(t, 0.8) + 0.9 * n[i] * Decay(t, 0.22))));
  }
  return Drum("impact", x, 64, 128);
}

XmInstrument MakeGlitch() {
  // Bursts of random square blips: the sound of a stuck, skipping buffer.
  std::vector<float> x(static_cast<size_t>(0.45 * kMixRate));
  Noise pick(31);
  double freq = 800, phase = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    // Every 661 points (about 15 ms), a new pitch is picked: Next gives -1..1, so 180 + 2400 *
    // 0..1 lands in 180..2580 Hz.
    if (i % 661 == 0) freq = 180 + 2400 * (pick.Next() + 1) / 2;
    phase += freq / kMixRate;
    // The phase counts cycles, so its fractional part gives a 50% square wave.
    x[i] = static_cast<float>(phase - std::floor(phase) < 0.5 ? 1.0 : -1.0);
  }
  Filter(x, FilterKind::kLowPass, 7000, 0.7);
  Shape(x, [](double t) { return Decay(t, 0.25); });
  return Drum("glitch", x, 30, 100);
}

XmInstrument MakeShaker() {
  // Band of noise around 7 kHz that swells in and dies quickly: the off-beat shuffle.
  std::vector<float> x = WhiteNoise(0.09, 41);
  Filter(x, FilterKind::kBandPass, 7500, 0.9);
  Filter(x, FilterKind::kHighPass, 3500, 0.7);
  Shape(x, [](double t) { return std::min(1.0, t / 0.008) * Decay(t, 0.02); });
  return Drum("shaker", x, 60, 48);
}

XmInstrument MakeClap() {
  // Three quick bursts and a tail of band-passed noise.
  std::vector<float> x = WhiteNoise(0.3, 43);
  Filter(x, FilterKind::kBandPass, 1900, 1.2);
  Filter(x, FilterKind::kHighPass, 900, 0.7);
  Shape(x, [](double t) {
    // Before 24 ms, fmod restarts the burst every 8 ms, giving three bursts. The tail starts at 16
    // ms, under the third burst.
    const double burst = t < 0.024 ? Decay(std::fmod(t, 0.008), 0.0025) : 0.0;
    return burst + (t >= 0.016 ? Decay(t - 0.016, 0.07) : 0.0);
  });
  return Drum("clap", x, 40, 76);
}

}  // namespace assets::tune
