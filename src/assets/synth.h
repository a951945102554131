// Small sound-synthesis kit for the intro's instruments: oscillators built from
// harmonics (so looped cycles join without a step), noise, filters, plucked strings.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "assets/formats/xm.h"

namespace assets {

inline constexpr double kMixRate = 44100.0;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kC4 = 261.6255653005986;  // the pitch every tonal sample is tuned to

// Deterministic generator so that every build makes the same files.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
  double Next();  // -1..1
 private:
  uint32_t state_;
};

// Harmonic amplitude of a tone: harmonic number (1..), position 0..1 through the sample.
using Spectrum = std::function<double(int harmonic, double position)>;

// A periodic tone of `cycles` cycles of `cycleLength` points each; each harmonic's
// amplitude follows `spectrum` through the sound. Every harmonic completes whole
// cycles in every cycle, so any whole cycle can be looped without a step.
std::vector<float> HarmonicTone(int cycleLength, int cycles, int harmonics, const Spectrum& spectrum,
                                double phaseSpread = 0.0);

// Like HarmonicTone, summed over detuned voices: voice v makes `cycles + detune[v]` cycles
// in the same length, so the whole sound still loops without a step.
std::vector<float> DetunedTone(int cycleLength, int cycles, const std::vector<int>& detune, int harmonics,
                               const Spectrum& spectrum);

// Biquad filters (RBJ cookbook), run in place.
enum class FilterKind { kLowPass, kHighPass, kBandPass };
void Filter(std::vector<float>& x, FilterKind kind, double cutoff, double q);
// Band-pass whose centre moves: centre(position 0..1) in Hz.
void SweptBandPass(std::vector<float>& x, const std::function<double(double)>& centre, double q);

// Plucked string (Karplus-Strong) with a period of `period` points, `seconds` long.
std::vector<float> Pluck(int period, double seconds, double brightness, uint32_t seed);

// Scales to the given peak (of full scale) and converts to 16-bit points.
std::vector<int16_t> ToPcm16(const std::vector<float>& x, double peak = 0.97);
// Short fades at both ends so a one-shot never starts or stops on a step.
void FadeEnds(std::vector<float>& x, int fadeIn, int fadeOut);

// A 16-bit one-shot sample.
formats::XmSample OneShot(const char* name, const std::vector<float>& x, double rateAtC4);
// A 16-bit sample looped over its last `loopLength` points.
formats::XmSample Looped(const char* name, const std::vector<float>& x, uint32_t loopLength, double rateAtC4);

// One sample per octave in [firstOctave, lastOctave], each from make(octave), mapped to
// that octave's notes (octaves outside the range use the nearest one).
formats::XmInstrument PerOctave(const char* name, int firstOctave, int lastOctave,
                                const std::function<formats::XmSample(int octave)>& make);

// The highest harmonic that stays below `limitHz` for every note of an octave.
int HarmonicsForOctave(int octave, double limitHz, int cap);

}  // namespace assets

namespace assets {

// A band-limited pulse whose duty sweeps once, sinusoidally, over the whole sound
// (dutyCentre +- dutyDepth), mixed with `sawMix` of a saw; loops as a whole.
std::vector<float> PwmTone(int cycleLength, int cycles, int harmonics, double dutyCentre, double dutyDepth,
                           double sawMix);

// Detuned voices at the given pitches (Hz), summed at the mixing rate, `seconds` long;
// harmonic amplitudes follow spectrum(n, seconds since start).
std::vector<float> AdditiveOneShot(double seconds, const std::vector<double>& pitches, int harmonics,
                                   const Spectrum& spectrum);

}  // namespace assets
