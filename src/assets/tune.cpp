#include "assets/tune.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "assets/synth.h"

namespace assets {
namespace {

using formats::XmCell;
using formats::XmEffect;
using formats::XmEnvelope;
using formats::XmInstrument;
using formats::XmModule;
using formats::XmPattern;
using formats::XmSample;
using formats::XmVolume;

// ---------------------------------------------------------------------------------
// Instruments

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

constexpr double kTonalCycle = 256;  // points per cycle of the looped tones, tuned to C-4
const double kTonalRate = kC4 * kTonalCycle;
constexpr double kRowSeconds = 2.5 * kTuneSpeed / kTuneTempo;

double Decay(double t, double tau) { return std::exp(-t / tau); }

// Inharmonic square partials: the metallic part of hats and cymbals.
std::vector<float> Metal(double seconds, double scale) {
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
  Noise n(seed);
  std::vector<float> x(static_cast<size_t>(seconds * kMixRate));
  for (float& v : x) v = static_cast<float>(n.Next());
  return x;
}

void Shape(std::vector<float>& x, const std::function<double(double)>& gain) {
  for (size_t i = 0; i < x.size(); ++i) x[i] *= static_cast<float>(gain(i / kMixRate));
}

XmInstrument Drum(const char* name, std::vector<float> x, uint8_t volume, uint8_t panning) {
  FadeEnds(x, 8, 256);
  XmInstrument ins;
  ins.name = name;
  XmSample s = OneShot(name, x, kMixRate);
  s.volume = volume;
  s.panning = panning;
  ins.samples.push_back(s);
  return ins;
}

XmInstrument MakeKick() {
  std::vector<float> x(static_cast<size_t>(0.5 * kMixRate));
  Noise noise(7);
  double phase = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = i / kMixRate;
    const double f = 46 + 130 * Decay(t, 0.03);
    phase += 2 * kPi * f / kMixRate;
    const double body = std::sin(phase) * (0.75 * Decay(t, 0.22) + 0.25 * Decay(t, 0.05));
    const double click = noise.Next() * Decay(t, 0.0015) * 0.4;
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
  std::vector<float> n = WhiteNoise(seconds, open ? 13 : 17);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.6f * x[i] + 0.5f * n[i];
  Filter(x, FilterKind::kHighPass, 5200, 0.7);
  Filter(x, FilterKind::kLowPass, 15000, 0.7);
  Shape(x, [open](double t) { return Decay(t, open ? 0.2 : 0.05); });
  return Drum(open ? "open hat" : "hat", x, open ? 52 : 60, open ? 64 : 196);
}

std::vector<float> CrashSound(double seconds) {
  std::vector<float> x = Metal(seconds, 1.37);
  std::vector<float> n = WhiteNoise(seconds, 19);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 0.35f * x[i] + 0.8f * n[i];
  Filter(x, FilterKind::kHighPass, 3200, 0.7);
  Filter(x, FilterKind::kLowPass, 14000, 0.7);
  Shape(x, [](double t) { return std::min(1.0, t / 0.002) * (0.7 * Decay(t, 0.7) + 0.3 * Decay(t, 0.08)); });
  return x;
}

XmInstrument MakeCrash() { return Drum("crash", CrashSound(2.5), 34, 96); }

XmInstrument MakeReverseCrash() {
  // Swells into the downbeat it is placed before: exactly eight rows long.
  std::vector<float> x = CrashSound(8 * kRowSeconds);
  std::reverse(x.begin(), x.end());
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
    phase += 2 * kPi * (110.0 * std::pow(8.0, p)) / kMixRate;
    tone[i] = static_cast<float>(0.15 * std::sin(phase) * p);
  }
  for (size_t i = 0; i < x.size(); ++i) {
    const double p = static_cast<double>(i) / x.size();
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
    if (i % 661 == 0) freq = 180 + 2400 * (pick.Next() + 1) / 2;
    phase += freq / kMixRate;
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
    const double burst = t < 0.024 ? Decay(std::fmod(t, 0.008), 0.0025) : 0.0;
    return burst + (t >= 0.016 ? Decay(t - 0.016, 0.07) : 0.0);
  });
  return Drum("clap", x, 40, 76);
}

XmEnvelope Envelope(std::vector<formats::XmEnvelopePoint> points, int sustain) {
  XmEnvelope e;
  e.points = std::move(points);
  e.enabled = true;
  e.sustain = sustain >= 0;
  e.sustainPoint = static_cast<uint8_t>(std::max(sustain, 0));
  return e;
}

XmInstrument MakeBass() {
  XmInstrument ins = PerOctave("bass", 1, 3, [](int octave) {
    const int harmonics = HarmonicsForOctave(octave, 15000, 100);
    // The filter closes over the first ~0.3 s of a note at this octave, then holds.
    const double noteHz = kC4 * std::pow(2.0, octave - 4);
    const int cycles = std::max(12, static_cast<int>(0.3 * noteHz)) + 1;
    auto spectrum = [cycles](int n, double p) {
      const double held = std::min(1.0, p * cycles / (cycles - 1));
      const double cut = 3.5 + 16.0 * std::exp(-held * 4.0);
      const double shape = (n % 2 ? 1.0 : 0.55) / n;
      return shape / std::sqrt(1.0 + std::pow(n / cut, 4.0));
    };
    std::vector<float> x = HarmonicTone(static_cast<int>(kTonalCycle), cycles, harmonics, spectrum);
    XmSample s = Looped("bass", x, static_cast<uint32_t>(kTonalCycle), kTonalRate);
    s.volume = 46;
    return s;
  });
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
    XmSample s = Looped("pad", x, static_cast<uint32_t>(x.size()), kTonalRate);
    s.volume = 30;
    return s;
  });
  ins.volumeEnvelope = Envelope({{0, 0}, {14, 64}, {60, 52}}, 2);
  ins.fadeout = 700;
  return ins;
}

XmInstrument MakePluck() {
  XmInstrument ins = PerOctave("pluck", 3, 5, [](int octave) {
    const double hz = kC4 * std::pow(2.0, octave - 4);
    const int period = static_cast<int>(std::lround(kMixRate / hz));
    std::vector<float> x = Pluck(period, 1.1, 0.55, static_cast<uint32_t>(37 + octave));
    Filter(x, FilterKind::kHighPass, 60, 0.7);
    FadeEnds(x, 16, 2000);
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
      const double cut = 3.0 + 30.0 * std::exp(-t / 0.12);
      return std::exp(-t / 0.35) / n / std::sqrt(1.0 + std::pow(n / cut, 4.0));
    };
    std::vector<float> x = AdditiveOneShot(1.1, {kC4 * 0.994, kC4, kC4 * 1.006}, harmonics, spectrum);
    FadeEnds(x, 24, 2000);
    XmSample s = OneShot("stab", x, kMixRate);
    s.volume = 30;
    return s;
  });
  return ins;
}

// ---------------------------------------------------------------------------------
// Patterns

enum Channel : int {
  cKick,
  cSnare,
  cHat,
  cFx,
  cBass,
  cPad1,
  cPad2,
  cPad3,
  cArp,
  cArpEcho,
  cLead,
  cLeadEcho,
  cShaker,
  cFx2,
};

// Panning given with every note on channels whose instrument would otherwise sit in
// the middle (a note with an instrument resets panning to the sample's).
// The pads spread wide, the arpeggio and its echo on opposite sides, the lead left of
// centre with its echo to the right; drums, bass and effects keep their samples' places.
constexpr std::array<int, kTuneChannels> kChannelPan = {-1,  -1, -1,  -1, -1,  16, 180,
                                                        240, 40, 216, 72, 208, -1, -1};

// Each instrument's level in the mix, by instrument number: the parts write volumes
// as phrasing (accents, crescendos), the mix sets how loud each instrument sits. The
// low end is kept lean so that the drums' top and the chords come through.
constexpr std::array<double, kClap + 1> kMix = [] {
  std::array<double, kClap + 1> m{};
  m.fill(1.15);
  m[kKick] = 0.8;
  m[kBass] = 0.66;
  m[kHat] = 1.6;
  m[kOpenHat] = 1.4;
  m[kShaker] = 1.6;
  m[kSnare] = 1.25;
  m[kImpact] = 0.85;
  return m;
}();

// "C-4", "G#5", "===" (key off).
uint8_t N(std::string_view name) {
  if (name == "===") return formats::kXmKeyOff;
  static constexpr std::string_view kLetters = "C-D-EF-G-A-B";
  const size_t base = kLetters.find(name[0]);
  if (name.size() != 3 || base == std::string_view::npos) throw std::logic_error("bad note name");
  const int semitone = static_cast<int>(base) + (name[1] == '#' ? 1 : 0);
  return formats::XmNote(name[2] - '0', semitone);
}

uint8_t Transpose(uint8_t note, int semitones) { return static_cast<uint8_t>(note + semitones); }

class Sheet {
 public:
  explicit Sheet(uint16_t rows = 64) : p_(XmPattern::Empty(rows, kTuneChannels)) {}

  XmCell& Cell(int row, int ch) { return p_.At(row, ch, kTuneChannels); }
  int Rows() const { return p_.rows; }

  // A note at the volume the part asks for, scaled by its instrument's place in the mix.
  void Note(int row, int ch, uint8_t note, uint8_t ins, int volume = -1, uint8_t fx = 0, uint8_t param = 0) {
    const double level = ins < kMix.size() ? kMix[ins] : 1.0;
    Place(row, ch, note, ins, volume >= 0 ? static_cast<int>(std::lround(volume * level)) : -1, fx, param);
  }
  void Off(int row, int ch) { Note(row, ch, formats::kXmKeyOff, 0); }
  void Fx(int row, int ch, uint8_t fx, uint8_t param) {
    if (row < 0 || row >= Rows()) return;
    Cell(row, ch).effect = fx;
    Cell(row, ch).param = param;
  }
  void Volume(int row, int ch, int volume) {
    if (row < 0 || row >= Rows()) return;
    Cell(row, ch).volume = XmVolume(std::clamp(volume, 0, 64));
  }
  // Copies channel `from` into `to` `delay` rows later at a fraction of the volume:
  // a tracker echo.
  void Echo(int from, int to, int delay, double gain) {
    for (int row = Rows() - 1 - delay; row >= 0; --row) {
      const XmCell c = Cell(row, from);
      if (!c.note) continue;
      const int v = c.volume ? c.volume - 0x10 : 40;
      Place(row + delay, to, c.note, c.instrument, static_cast<int>(v * gain));
    }
  }
  XmPattern Take() { return std::move(p_); }

 private:
  // A note with the volume column as given (-1: none, the sample's own volume).
  void Place(int row, int ch, uint8_t note, uint8_t ins, int volume, uint8_t fx = 0, uint8_t param = 0) {
    if (row < 0 || row >= Rows()) return;
    XmCell& c = Cell(row, ch);
    c.note = note;
    c.instrument = note == formats::kXmKeyOff ? 0 : ins;
    c.volume = volume >= 0 ? XmVolume(std::clamp(volume, 0, 64)) : 0;
    c.effect = fx;
    c.param = param;
    if (!fx && kChannelPan[static_cast<size_t>(ch)] >= 0 && note != formats::kXmKeyOff) {
      c.effect = XmEffect('8');
      c.param = static_cast<uint8_t>(kChannelPan[static_cast<size_t>(ch)]);
    }
  }

  XmPattern p_;
};

struct Chord {
  std::array<const char*, 3> pad;
  const char* bass;  // in octave 2
  std::array<const char*, 6> arp;
};

const Chord kAm = {{"A-3", "C-4", "E-4"}, "A-2", {"A-3", "C-4", "E-4", "A-4", "C-5", "E-5"}};
const Chord kF = {{"A-3", "C-4", "F-4"}, "F-2", {"F-3", "A-3", "C-4", "F-4", "A-4", "C-5"}};
const Chord kDm = {{"A-3", "D-4", "F-4"}, "D-2", {"D-3", "F-3", "A-3", "D-4", "F-4", "A-4"}};
const Chord kE = {{"G#3", "B-3", "E-4"}, "E-2", {"E-3", "G#3", "B-3", "E-4", "G#4", "B-4"}};
const Chord kC = {{"G-3", "C-4", "E-4"}, "C-2", {"G-3", "C-4", "E-4", "G-4", "C-5", "E-5"}};
const Chord kG = {{"G-3", "B-3", "D-4"}, "G-2", {"G-3", "B-3", "D-4", "G-4", "B-4", "D-5"}};

struct MelodyNote {
  int row;
  const char* note;
};

void Pads(Sheet& s, int row, const Chord& c, int volume, uint8_t ins = kPad) {
  for (int v = 0; v < 3; ++v) s.Note(row, cPad1 + v, N(c.pad[static_cast<size_t>(v)]), ins, volume);
}

// Eighth-note arpeggio up and down the chord that sounds at each eighth, from `from`
// for `rows` rows, its volume moving from `volumeFrom` to `volumeTo`.
void Arp(Sheet& s, int from, int rows, const std::function<const Chord&(int row)>& chordAt, int volumeFrom,
         int volumeTo) {
  static constexpr int kOrder[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  for (int i = 0; i * 2 < rows; ++i) {
    const int row = from + i * 2;
    const int v = volumeFrom + (volumeTo - volumeFrom) * i * 2 / std::max(1, rows - 1);
    s.Note(row, cArp, N(chordAt(row).arp[static_cast<size_t>(kOrder[i % 8])]), kPluck, i % 2 ? v - 6 : v);
  }
}

void Melody(Sheet& s, const std::vector<MelodyNote>& notes, int volume) {
  for (const MelodyNote& m : notes) s.Note(m.row, cLead, N(m.note), kLead, volume);
}

// The band's groove, one bar per 16 rows of the sheet: kick, snare, hats, pulsing
// bass, pads, arpeggio. The chords change every `rowsPerChord` rows; the last bar
// leaves its second half to a snare fill into the next pattern.
void Band(Sheet& s, const std::vector<Chord>& chords, int rowsPerChord, bool sixteenthHats) {
  const int bars = s.Rows() / 16, last = bars - 1;
  auto chordAt = [&](int row) -> const Chord& { return chords[static_cast<size_t>(row / rowsPerChord)]; };
  s.Note(0, cFx, N("C-4"), kCrash, 48);
  for (int bar = 0; bar < bars; ++bar) {
    const int r = bar * 16;
    s.Note(r, cKick, N("C-4"), kKick, 64);
    s.Note(r + 8, cKick, N("C-4"), kKick, 58);
    if (bar != last) s.Note(r + 10, cKick, N("C-4"), kKick, 40);
    s.Note(r + 4, cSnare, N("C-4"), kSnare, 56);
    if (bar != last) s.Note(r + 12, cSnare, N("C-4"), kSnare, 56);
    for (int i = 0; i < 16; i += sixteenthHats ? 1 : 2) {
      if (bar == last && i >= 8) break;
      const bool open = i == 14 && bar % 2 == 0;
      const int v = open ? 44 : (i % 4 == 2 ? 44 : (i % 2 ? 24 : 32));
      s.Note(r + i, cHat, N("C-4"), open ? kOpenHat : kHat, v);
    }
    // Shaker on the sixteenths between the hats, accented on the off-beats.
    for (int i = 0; i < 16; ++i) {
      if (bar == last && i >= 8) break;
      s.Note(r + i, cShaker, N("C-4"), kShaker, i % 4 == 2 ? 40 : (i % 2 ? 30 : 20));
    }
    s.Note(r + 4, cFx2, N("C-4"), kClap, 36);
    if (bar != last) s.Note(r + 12, cFx2, N("C-4"), kClap, 36);
    // Bass: root, root, octave, root | root, octave, root, fifth — in eighths.
    static constexpr int kBassSteps[8] = {0, 0, 12, 0, 0, 12, 0, 7};
    static constexpr int kBassVol[8] = {64, 44, 54, 44, 60, 50, 44, 52};
    for (int i = 0; i < 8; ++i)
      s.Note(r + i * 2, cBass, Transpose(N(chordAt(r + i * 2).bass), kBassSteps[i]), kBass, kBassVol[i]);
  }
  for (int row = 0; row < s.Rows(); row += rowsPerChord) Pads(s, row, chordAt(row), 30);
  Arp(s, 0, s.Rows(), chordAt, 30, 30);
  // Fill into the next pattern: snare sixteenths, rising.
  const int fill = s.Rows() - 8;
  for (int i = 0; i < 8; ++i) s.Note(fill + i, cSnare, N("C-4"), kSnare, 26 + i * 5);
  s.Note(fill, cKick, N("C-4"), kKick, 60);
  s.Echo(cArp, cArpEcho, 3, 0.45);
}

// Over the black screen the band assembles itself in two bars: pads, a heartbeat kick
// and a soft arpeggio, then hats, a pulsing bass and the backbeat, a snare roll, a
// riser and a reverse crash that all land on the band's first downbeat.
XmPattern Opening() {
  Sheet s(32);
  const std::vector<Chord> chords = {kAm, kF, kDm, kE};
  auto chordAt = [&](int row) -> const Chord& { return chords[static_cast<size_t>(row / 8)]; };
  for (int half = 0; half < 4; ++half) {
    const int r = half * 8;
    const Chord& c = chords[static_cast<size_t>(half)];
    Pads(s, r, c, 16 + half * 6);
    // The bass pulses ever faster: one note, quarters, then eighths.
    const int step = half < 1 ? 8 : half < 2 ? 4 : 2;
    for (int i = 0; i < 8; i += step)
      s.Note(r + i, cBass, Transpose(N(c.bass), i == 6 ? 12 : 0), kBass, 30 + half * 6 + (i % 4 ? -6 : 0));
  }
  // Kick: a heartbeat, then quarters, then a run into the downbeat.
  static constexpr int kKicks[] = {0, 3, 8, 11, 16, 20, 24, 26, 28, 29};
  for (int k : kKicks) s.Note(k, cKick, N("C-4"), kKick, 40 + k / 2 + (k % 4 ? -8 : 0));
  Arp(s, 0, 32, chordAt, 16, 40);
  // Shaker off-beats from the start, sixteenths in the second bar.
  for (int row = 2; row < 16; row += 4) s.Note(row, cShaker, N("C-4"), kShaker, 22 + row / 2);
  for (int row = 16; row < 30; ++row)
    s.Note(row, cShaker, N("C-4"), kShaker, (row % 4 == 2 ? 38 : 26) + (row - 16) / 2);
  // Hats: eighths from the second half of the first bar, sixteenths rising through the second.
  for (int row = 8; row < 16; row += 2) s.Note(row, cHat, N("C-4"), kHat, 20 + (row % 4 ? 0 : 6));
  for (int row = 16; row < 30; ++row)
    s.Note(row, cHat, N("C-4"), kHat, 20 + (row - 16) * 2 + (row % 4 ? 0 : 6));
  // Backbeat, then a roll: eighths, sixteenths, and a breath.
  s.Note(12, cSnare, N("C-4"), kSnare, 24);
  s.Note(20, cSnare, N("C-4"), kSnare, 34);
  s.Note(20, cFx2, N("C-4"), kClap, 30);
  for (int row = 22; row < 26; row += 2) s.Note(row, cSnare, N("C-4"), kSnare, 26 + (row - 22) * 2);
  for (int row = 26; row < 30; ++row) s.Note(row, cSnare, N("C-4"), kSnare, 32 + (row - 26) * 6);
  s.Note(16, cFx, N("C-4"), kRiserShort, 44);
  s.Note(24, cFx2, N("C-4"), kReverseCrash, 40);
  // Rows 30-31: everything holds its breath except the swell, which is cut half a row
  // before the downbeat so that the band lands in a moment of silence.
  for (int ch : {cKick, cSnare, cHat, cShaker, cBass}) s.Fx(30, ch, XmEffect('E'), 0xC0);
  s.Echo(cArp, cArpEcho, 3, 0.45);
  for (int ch : {cFx, cFx2, cPad1, cPad2, cPad3, cArp, cArpEcho}) {
    s.Cell(31, ch) = XmCell{};
    s.Fx(31, ch, XmEffect('E'), 0xC3);
  }
  return s.Take();
}

// The theme in two bars, a chord every half bar; it climbs to the leading tone and
// settles on E, a half step under the first hit's F.
const std::vector<MelodyNote> kThemeShort = {
    {0, "A-4"},  {3, "C-5"},  {4, "E-5"},  {6, "D-5"},   // Am
    {8, "F-5"},  {11, "E-5"}, {12, "C-5"}, {14, "A-4"},  // F
    {16, "D-5"}, {19, "F-5"}, {20, "A-5"}, {22, "G-5"},  // Dm
    {24, "G#5"}, {27, "B-5"}, {28, "E-5"},               // E
};

XmPattern BandEnters() {
  Sheet s(32);
  Band(s, {kAm, kF, kDm, kE}, 8, false);
  Melody(s, kThemeShort, 40);
  s.Echo(cLead, cLeadEcho, 3, 0.4);
  return s.Take();
}

// Hits every six rows (a dotted-quarter hemiola against the 4/4 groove), then the
// break: a tape stop, stutters, one last boom and a chord that fades out.
XmPattern RevealAndBreak() {
  Sheet s;
  struct Hit {
    int row;
    const Chord* chord;
    std::array<const char*, 3> stab;
    const char* top;
  };
  const Hit hits[] = {
      {0, &kF, {"A-3", "C-4", "F-4"}, "F-5"},   {6, &kG, {"B-3", "D-4", "G-4"}, "G-5"},
      {12, &kAm, {"C-4", "E-4", "A-4"}, "A-5"}, {18, &kC, {"E-4", "G-4", "C-5"}, "C-6"},
      {24, &kE, {"G#4", "B-4", "E-5"}, "E-6"},
  };
  s.Note(0, cArpEcho, N("C-4"), kCrash, 50);
  s.Note(0, cFx, N("C-4"), kRiserLong, 34);
  for (const Hit& h : hits) {
    const int loud = 40 + h.row / 2;
    s.Note(h.row, cKick, N("C-4"), kKick, 64);
    for (int v = 0; v < 3; ++v) s.Note(h.row, cPad1 + v, N(h.stab[static_cast<size_t>(v)]), kStab, loud);
    s.Note(h.row, cLead, N(h.top), kLead, 36 + h.row / 3);
    // Bass: root, then the octave answering twice inside the six rows.
    s.Note(h.row, cBass, N(h.chord->bass), kBass, 64);
    s.Note(h.row + 3, cBass, Transpose(N(h.chord->bass), 12), kBass, 48);
    s.Note(h.row + 5, cBass, Transpose(N(h.chord->bass), 12), kBass, 40);
    // A rising cascade of the chord's tones, one per row.
    for (int i = 0; i < 6; ++i)
      s.Note(h.row + i, cArp, N(h.chord->arp[static_cast<size_t>(i)]), kPluck, 22 + i * 3 + h.row / 3);
  }
  // Snare build: eighths, then sixteenths, then a 32nd roll into the break.
  for (int row = 2; row < 16; row += 2) s.Note(row, cSnare, N("C-4"), kSnare, 18 + row);
  for (int row = 16; row < 29; ++row)
    s.Note(row, cSnare, N("C-4"), kSnare, 28 + (row - 16) * 2, row >= 26 ? XmEffect('E') : 0,
           row >= 26 ? 0x93 : 0);
  // One row of held breath before the break.
  for (int ch : {cSnare, cBass, cArp}) {
    s.Cell(29, ch) = XmCell{};
    s.Fx(29, ch, XmEffect('E'), 0xC0);
  }
  s.Off(29, cLead);
  for (int row = 0; row < 29; ++row) s.Note(row, cHat, N("C-4"), kHat, row % 2 ? 14 : 26);
  s.Note(22, cArpEcho, N("C-4"), kReverseCrash, 38);
  s.Echo(cLead, cLeadEcho, 3, 0.4);
  s.Off(30, cLeadEcho);

  // Sync marks (Wxx, which players of the music otherwise ignore): 1..5 on the hits,
  // 6 on the break, 7 where the song has died away.
  for (int i = 0; i < 5; ++i) s.Fx(hits[i].row, cKick, XmEffect('W'), static_cast<uint8_t>(i + 1));

  // Row 30: the break, and the ending in one bar of 4/4 at twice the row rate (eight
  // rows a beat, so row 62 is the next downbeat, 2.4 s on): the picture blacks out to a
  // tape stop, a dominant chord swells in the dark, and the home chord lands on the
  // last beat and dies away just as row 62 comes.
  s.Note(30, cKick, N("C-4"), kKick, 64);
  s.Note(30, cFx, N("C-4"), kImpact, 64);
  s.Note(30, cArpEcho, N("C-4"), kCrash, 60);  // where the reverse crash has swelled to
  s.Off(30, cHat);
  s.Note(kEndingRow, cSnare, formats::kXmKeyOff, 0, -1, XmEffect('F'), kEndingSpeed);
  Pads(s, 30, kAm, 44);
  s.Note(30, cBass, N("A-2"), kBass, 60);
  s.Note(30, cArp, N("A-2"), kGlitch, 40, XmEffect('E'), 0x92);
  // Tape stop over the beat the screen darkens in: pads and bass slide down ever
  // faster, then stop dead.
  for (int row = 31; row < 38; ++row) {
    const auto speed = static_cast<uint8_t>(8 + (row - 31) * 14);
    for (int ch : {cPad1, cPad2, cPad3, cBass}) s.Fx(row, ch, XmEffect('2'), speed);
  }
  for (int ch : {cPad1, cPad2, cPad3, cBass}) s.Fx(38, ch, XmEffect('E'), 0xC0);
  // The lead sticks on its note and stutters faster and faster.
  s.Note(30, cLead, N("A-5"), kLead, 44, XmEffect('E'), 0x92);
  for (int row = 31; row < 37; ++row) {
    s.Fx(row, cLead, XmEffect('E'), row < 34 ? 0x92 : 0x91);
    s.Volume(row, cLead, 44 - (row - 30) * 5);
  }
  s.Fx(37, cLead, XmEffect('E'), 0xC0);
  // Skipping-buffer blips and a snare stutter.
  const struct {
    int row;
    const char* note;
  } blips[] = {{32, "E-3"}, {34, "C-4"}, {35, "G-2"}};
  for (const auto& b : blips) s.Note(b.row, cArp, N(b.note), kGlitch, 34, XmEffect('E'), 0x91);
  s.Fx(37, cArp, XmEffect('E'), 0xC0);
  s.Note(33, cSnare, N("C-4"), kSnare, 36, XmEffect('E'), 0x91);
  s.Fx(35, cSnare, XmEffect('E'), 0xC0);

  // Beats 2 and 3: in the dark, the dominant chord swells under a reverse crash that
  // peaks on beat 4; the arpeggio steps down through it.
  Pads(s, 38, kE, 30);
  s.Note(38, cBass, N("E-2"), kBass, 34);
  s.Note(38, cFx2, N("C-4"), kReverseCrash, 40);
  const struct {
    int row;
    const char* note;
    int volume;
  } steps[] = {{40, "B-4", 30}, {43, "G#4", 28}, {46, "E-4", 28}, {49, "B-3", 26}, {52, "G#4", 24}};
  for (const auto& t : steps) s.Note(t.row, cArp, N(t.note), kPluck, t.volume);
  s.Note(46, cLead, N("B-4"), kLead, 24);
  s.Note(50, cLead, N("G#4"), kLead, 28);

  // Beat 4: home. A low boom, the tonic chord as a stab with its top in the lead, and
  // everything fades to nothing by row 61.
  s.Note(54, cKick, N("C-4"), kKick, 60);
  s.Note(54, cFx, N("C-4"), kImpact, 44);
  s.Note(54, cArpEcho, N("C-4"), kCrash, 34);
  Pads(s, 54, kAm, 44, kStab);
  s.Note(54, cBass, N("A-2"), kBass, 52);
  s.Note(54, cLead, N("A-4"), kLead, 34);
  s.Note(54, cArp, N("E-5"), kPluck, 34);
  for (int row = 55; row < 61; ++row)
    for (int ch = 0; ch < kTuneChannels; ++ch)
      if (ch != cSnare && ch != cHat && ch != cShaker) s.Fx(row, ch, XmEffect('A'), 0x04);
  for (int ch = 0; ch < kTuneChannels; ++ch) s.Fx(61, ch, XmEffect('E'), 0xC0);
  s.Fx(30, cKick, XmEffect('W'), 6);
  s.Fx(62, cKick, XmEffect('W'), 7);
  return s.Take();
}

const std::vector<MelodyNote> kThemeA2 = {
    {0, "A-4"},  {6, "C-5"},  {8, "E-5"},  {12, "D-5"}, {14, "C-5"},  // Am
    {16, "F-5"}, {22, "E-5"}, {24, "C-5"}, {28, "A-4"}, {30, "C-5"},  // F
    {32, "D-5"}, {38, "F-5"}, {40, "A-5"}, {44, "G-5"}, {46, "F-5"},  // Dm
    {48, "E-5"}, {54, "B-4"}, {56, "E-5"}, {60, "G#5"},               // E
};

const std::vector<MelodyNote> kThemeB = {
    {0, "E-5"},  {6, "G-5"},  {8, "C-6"},  {12, "B-5"}, {14, "G-5"},  // C
    {16, "D-5"}, {22, "G-5"}, {24, "B-5"}, {28, "A-5"}, {30, "G-5"},  // G
    {32, "A-5"}, {38, "G-5"}, {40, "F-5"}, {44, "E-5"}, {46, "C-5"},  // F
    {48, "B-4"}, {56, "D-5"}, {60, "E-5"}, {63, "==="},               // E
};

XmPattern GrooveA() {
  Sheet s;
  Band(s, {kAm, kF, kDm, kE}, 16, false);
  Melody(s, kThemeA2, 40);
  s.Echo(cLead, cLeadEcho, 3, 0.4);
  s.Fx(0, cKick, XmEffect('F'), kTuneSpeed);  // back to the song's row rate after the ending
  return s.Take();
}

XmPattern GrooveB() {
  Sheet s;
  Band(s, {kC, kG, kF, kE}, 16, true);
  Melody(s, kThemeB, 40);
  s.Echo(cLead, cLeadEcho, 3, 0.4);
  return s.Take();
}

}  // namespace

XmModule ComposeTune() {
  XmModule m;
  m.name = "VUNT";
  m.tracker = "pim make_assets";
  m.channels = kTuneChannels;
  m.speed = kTuneSpeed;
  m.tempo = kTuneTempo;
  m.restartPosition = kTuneRestart;
  m.linearFrequencies = true;

  m.instruments.resize(kClap);
  auto put = [&m](Instrument i, XmInstrument ins) { m.instruments[i - 1] = std::move(ins); };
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
  put(kRiserShort, MakeRiser(16 * kRowSeconds, "riser"));
  put(kRiserLong, MakeRiser(30 * kRowSeconds, "long riser"));
  put(kReverseCrash, MakeReverseCrash());
  put(kImpact, MakeImpact());
  put(kGlitch, MakeGlitch());
  put(kShaker, MakeShaker());
  put(kClap, MakeClap());

  m.patterns = {Opening(), BandEnters(), RevealAndBreak(), GrooveA(), GrooveB()};
  m.orders = {0, 1, 2, 3, 4};
  return m;
}

}  // namespace assets
