/*
 * Builds instrument sounds for the XM writer. Generators (HarmonicTone, DetunedTone, PwmTone,
 * AdditiveOneShot, Pluck) return float buffers. Filter and SweptBandPass reshape a buffer in place
 * with a biquad, and FadeEnds tapers its ends. OneShot and Looped normalise a buffer to 16-bit
 * data and set its pitch through formats::SetSampleRateAtC4. PerOctave groups one such sample per
 * octave into an instrument, with HarmonicsForOctave choosing a harmonic count per octave. Every
 * random choice comes from a Noise seeded with a fixed value, so the same call returns the same
 * sound each time.
 */
#include "assets/synth.h"

#include <algorithm>
#include <cmath>

namespace assets {

double Noise::Next() {
  // xorshift32: plenty for audio noise and always the same sequence.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // Dividing by 2^31 and subtracting 1 maps the 32-bit state onto [-1, 1); a state of 2^31 gives
  // 0.
  return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

std::vector<float> HarmonicTone(int cycleLength, int cycles, int harmonics, const Spectrum& spectrum,
                                double phaseSpread) {
  const size_t total = static_cast<size_t>(cycleLength) * static_cast<size_t>(cycles);
  std::vector<float> out(total, 0.0f);
  // Amplitudes at each cycle boundary, interpolated within the cycle.
  std::vector<double> amp(static_cast<size_t>(cycles + 1) * harmonics);
  // There are cycles + 1 boundaries so that the last cycle has an end value; with cycles = 4 the
  // spectrum is asked at times 0, 0.25, 0.5, 0.75 and 1.
  for (int c = 0; c <= cycles; ++c)
    for (int n = 1; n <= harmonics; ++n)
      amp[static_cast<size_t>(c) * harmonics + (n - 1)] = spectrum(n, static_cast<double>(c) / cycles);
  std::vector<double> sine(static_cast<size_t>(cycleLength));
  for (int k = 0; k < cycleLength; ++k) sine[k] = std::sin(2.0 * kPi * k / cycleLength);
  for (int c = 0; c < cycles; ++c) {
    for (int n = 1; n <= harmonics; ++n) {
      const double a0 = amp[static_cast<size_t>(c) * harmonics + (n - 1)];
      const double a1 = amp[static_cast<size_t>(c + 1) * harmonics + (n - 1)];
      // A harmonic that is silent at both ends of this cycle adds nothing, so its inner loop is
      // skipped.
      if (a0 == 0.0 && a1 == 0.0) continue;
      // A fixed phase offset per harmonic (in table steps) keeps peaks lower than all-sine.
      const int offset =
          static_cast<int>(std::lround(phaseSpread * n * n * 0.37 * cycleLength)) % cycleLength;
      for (int k = 0; k < cycleLength; ++k) {
        const double f = static_cast<double>(k) / cycleLength;
        // Stepping n table entries per sample reads harmonic n from the one-cycle sine table. Each
        // harmonic is a whole number of periods per cycle, so every cycle joins the next without a
        // jump. The 64-bit product keeps n * k from overflowing.
        const int idx = static_cast<int>((static_cast<int64_t>(n) * k + offset) % cycleLength);
        out[static_cast<size_t>(c) * cycleLength + k] += static_cast<float>((a0 + (a1 - a0) * f) * sine[idx]);
      }
    }
  }
  return out;
}

std::vector<float> DetunedTone(int cycleLength, int cycles, const std::vector<int>& detune, int harmonics,
                               const Spectrum& spectrum) {
  const size_t total = static_cast<size_t>(cycleLength) * static_cast<size_t>(cycles);
  std::vector<float> out(total, 0.0f);
  Noise phases(0x5EED);
  for (int voiceCycles : detune) {
    // Each voice fits a whole number of periods into the buffer, so the end still joins the start.
    // With cycles = 100, a detune of +1 plays 101 periods, about 1% sharp. The spectrum is read
    // only at time 0.
    const double k = cycles + voiceCycles;
    for (int n = 1; n <= harmonics; ++n) {
      const double a = spectrum(n, 0.0);
      if (a == 0.0) continue;
      // Each partial gets a random phase in [0, 2π), which keeps the voices from peaking together.
      const double phase = kPi * (phases.Next() + 1.0);
      const double w = 2.0 * kPi * n * k / static_cast<double>(total);
      for (size_t i = 0; i < total; ++i)
        out[i] += static_cast<float>(a * std::sin(w * static_cast<double>(i) + phase));
    }
  }
  return out;
}

namespace {

// A direct-form-I biquad; Set divides every coefficient by a0 so that Run needs no division. x1,
// x2, y1 and y2 hold the last two inputs and outputs.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  void Set(FilterKind kind, double cutoff, double q) {
    // Clamping the cutoff to 10 Hz .. 0.49 × kMixRate keeps w below π.
    const double w = 2.0 * kPi * std::clamp(cutoff, 10.0, kMixRate * 0.49) / kMixRate;
    const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    double nb0, nb1, nb2;
    switch (kind) {
      case FilterKind::kLowPass: nb0 = (1 - cw) / 2, nb1 = 1 - cw, nb2 = (1 - cw) / 2; break;
      case FilterKind::kHighPass: nb0 = (1 + cw) / 2, nb1 = -(1 + cw), nb2 = (1 + cw) / 2; break;
      // Any kind other than low-pass or high-pass gets band-pass coefficients.
      default: nb0 = alpha, nb1 = 0, nb2 = -alpha; break;
    }
    const double a0 = 1 + alpha;
    b0 = nb0 / a0, b1 = nb1 / a0, b2 = nb2 / a0;
    a1 = -2 * cw / a0, a2 = (1 - alpha) / a0;
  }
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

}  // namespace

void Filter(std::vector<float>& x, FilterKind kind, double cutoff, double q) {
  Biquad f;
  // Each call starts from a filter at rest, so the first outputs are a transient.
  f.Set(kind, cutoff, q);
  for (float& v : x) v = static_cast<float>(f.Run(v));
}

void SweptBandPass(std::vector<float>& x, const std::function<double(double)>& centre, double q) {
  Biquad f;
  for (size_t i = 0; i < x.size(); ++i) {
    // The coefficients are recomputed every 32 samples while the history is kept, so the sweep has
    // no clicks; centre is given the position in [0, 1).
    if (i % 32 == 0) f.Set(FilterKind::kBandPass, centre(static_cast<double>(i) / x.size()), q);
    x[i] = static_cast<float>(f.Run(x[i]));
  }
}

std::vector<float> Pluck(int period, double seconds, double brightness, uint32_t seed) {
  const size_t total = static_cast<size_t>(seconds * kMixRate);
  // A Karplus-Strong string: the delay line is one period long, so its length sets the pitch.
  std::vector<double> line(static_cast<size_t>(period));
  Noise noise(seed);
  // A softened noise burst as the string's first shape: brightness 0..1.
  double lp = 0;
  for (double& v : line) {
    // A one-pole low-pass over the noise: brightness 1 keeps the raw noise, and smaller values
    // smooth it into a darker first shape.
    lp += brightness * (noise.Next() - lp);
    v = lp;
  }
  double mean = 0;
  for (double v : line) mean += v;
  mean /= period;
  // Removing the mean lets the string decay towards zero rather than towards an offset.
  for (double& v : line) v -= mean;
  std::vector<float> out(total);
  // Loss per pass chosen so that a string rings about `seconds` whatever its pitch.
  const double passes = seconds * kMixRate / period;
  // After `passes` trips round the line, the amplitude has fallen to 0.001 (−60 dB); 400 passes
  // give a loss of about 0.9829 per pass.
  const double loss = std::pow(0.001, 1.0 / passes);
  size_t pos = 0;
  for (size_t i = 0; i < total; ++i) {
    const size_t next = (pos + 1) % line.size();
    out[i] = static_cast<float>(line[pos]);
    // Averaging each point with its neighbour damps high partials faster than low ones, as a real
    // string does.
    line[pos] = loss * 0.5 * (line[pos] + line[next]);
    pos = next;
  }
  return out;
}

std::vector<int16_t> ToPcm16(const std::vector<float>& x, double peak) {
  float m = 0;
  for (float v : x) m = std::max(m, std::abs(v));
  // The loudest point is scaled to peak × 32767; for example peak 0.5 with a maximum of 2 gives a
  // scale of 8191.75. All-zero input gives scale 0 and silence.
  const double scale = m > 0 ? peak * 32767.0 / m : 0.0;
  std::vector<int16_t> out(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(std::clamp(x[i] * scale, -32767.0, 32767.0)));
  return out;
}

void FadeEnds(std::vector<float>& x, int fadeIn, int fadeOut) {
  const size_t n = x.size();
  // The fade-in multiplies sample i by i / fadeIn, so the first sample becomes 0.
  for (int i = 0; i < fadeIn && static_cast<size_t>(i) < n; ++i)
    x[static_cast<size_t>(i)] *= static_cast<float>(i) / fadeIn;
  // The fade-out counts from the end, so the last sample becomes 0.
  for (int i = 0; i < fadeOut && static_cast<size_t>(i) < n; ++i)
    x[n - 1 - static_cast<size_t>(i)] *= static_cast<float>(i) / fadeOut;
}

formats::XmSample OneShot(const char* name, const std::vector<float>& x, double rateAtC4) {
  formats::XmSample s;
  s.name = name;
  s.sixteenBit = true;
  s.data = ToPcm16(x);
  formats::SetSampleRateAtC4(s, rateAtC4);
  return s;
}

formats::XmSample Looped(const char* name, const std::vector<float>& x, uint32_t loopLength,
                         double rateAtC4) {
  formats::XmSample s = OneShot(name, x, rateAtC4);
  s.loop = formats::XmLoop::kForward;
  s.loopLength = loopLength;
  // The loop covers the last loopLength points; size 1000 with loopLength 200 loops points
  // 800..999.
  s.loopStart = static_cast<uint32_t>(x.size()) - loopLength;
  return s;
}

formats::XmInstrument PerOctave(const char* name, int firstOctave, int lastOctave,
                                const std::function<formats::XmSample(int octave)>& make) {
  formats::XmInstrument ins;
  ins.name = name;
  for (int o = firstOctave; o <= lastOctave; ++o) ins.samples.push_back(make(o));
  for (int note = 1; note <= 96; ++note) {
    // Notes outside the covered octaves use the nearest sample. With octaves 2..5, note 1 maps to
    // sample 0 and note 90 (octave 7) maps to sample 3.
    const int octave = std::clamp((note - 1) / 12, firstOctave, lastOctave);
    ins.sampleForNote[static_cast<size_t>(note - 1)] = static_cast<uint8_t>(octave - firstOctave);
  }
  return ins;
}

int HarmonicsForOctave(int octave, double limitHz, int cap) {
  // `top` is the B of the octave, its highest note. Dividing limitHz by it gives the most
  // harmonics that stay under limitHz, never fewer than 1 and never more than cap.
  const double top = kC4 * std::pow(2.0, octave - 4 + 11.0 / 12.0);
  return std::clamp(static_cast<int>(limitHz / top), 1, cap);
}

}  // namespace assets

namespace assets {

std::vector<float> PwmTone(int cycleLength, int cycles, int harmonics, double dutyCentre, double dutyDepth,
                           double sawMix) {
  const size_t total = static_cast<size_t>(cycleLength) * static_cast<size_t>(cycles);
  std::vector<float> out(total);
  for (size_t i = 0; i < total; ++i) {
    const double t = static_cast<double>(i % static_cast<size_t>(cycleLength)) / cycleLength;
    // A pulse comes from a saw minus a copy shifted by the duty d. The duty sweeps through one
    // sine cycle over the whole buffer, and sawMix adds more of the plain saw.
    const double d = dutyCentre + dutyDepth * std::sin(2.0 * kPi * static_cast<double>(i) / total);
    double v = 0;
    for (int n = 1; n <= harmonics; ++n) {
      // Soft roll-off keeps the top harmonics from buzzing.
      const double a = 1.0 / n / (1.0 + (n / 14.0) * (n / 14.0));
      const double saw = std::sin(2.0 * kPi * n * t);
      v += a * ((1.0 + sawMix) * saw - std::sin(2.0 * kPi * n * (t - d)));
    }
    out[i] = static_cast<float>(v);
  }
  return out;
}

std::vector<float> AdditiveOneShot(double seconds, const std::vector<double>& pitches, int harmonics,
                                   const Spectrum& spectrum) {
  const size_t total = static_cast<size_t>(seconds * kMixRate);
  std::vector<float> out(total, 0.0f);
  Noise phases(0xACE);
  constexpr size_t kBlock = 64;  // spectrum evaluated per block, linear in between
  // There are total/64 + 2 blocks, so block b + 1 exists for every sample, including those in a
  // final partial block.
  std::vector<double> amp((total / kBlock + 2) * static_cast<size_t>(harmonics));
  for (size_t b = 0; b < total / kBlock + 2; ++b)
    for (int n = 1; n <= harmonics; ++n)
      amp[b * harmonics + (n - 1)] = spectrum(n, static_cast<double>(b * kBlock) / kMixRate);
  for (double pitch : pitches) {
    for (int n = 1; n <= harmonics; ++n) {
      const double w = 2.0 * kPi * pitch * n / kMixRate;
      // Harmonics at or above the Nyquist frequency would alias, and higher ones only go higher,
      // so the loop stops.
      if (w >= kPi) break;
      const double phase = kPi * (phases.Next() + 1.0);
      for (size_t i = 0; i < total; ++i) {
        const size_t b = i / kBlock;
        const double f = static_cast<double>(i % kBlock) / kBlock;
        const double a0 = amp[b * harmonics + (n - 1)], a1 = amp[(b + 1) * harmonics + (n - 1)];
        out[i] += static_cast<float>((a0 + (a1 - a0) * f) * std::sin(w * static_cast<double>(i) + phase));
      }
    }
  }
  return out;
}

}  // namespace assets
