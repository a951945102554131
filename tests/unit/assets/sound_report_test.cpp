// The measuring kit that judges the generated music: band split, stereo correlation,
// loudness and click detection on signals whose answers are known.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "measure/sound_report.h"
#include "assets/synth.h"

namespace assets {
namespace {

constexpr size_t kSecond = 44100;

StereoPcm Make(size_t frames, const std::function<std::pair<double, double>(size_t)>& f) {
  StereoPcm pcm;
  pcm.samples.resize(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    const auto [l, r] = f(i);
    pcm.samples[2 * i] = static_cast<float>(l);
    pcm.samples[2 * i + 1] = static_cast<float>(r);
  }
  return pcm;
}

double Sine(double hz, size_t i) { return std::sin(2 * kPi * hz * static_cast<double>(i) / kMixRate); }

TEST(SoundReport, EnergyLandsInTheBandOfItsFrequency) {
  const struct {
    double hz;
    int band;  // 0 low, 1 mid, 2 high
  } cases[] = {{110, 0}, {440, 0}, {1000, 1}, {2000, 1}, {4000, 2}, {12000, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    const StereoPcm pcm = Make(kSecond, [&](size_t i) {
      return std::pair{0.5 * Sine(c.hz, i), 0.5 * Sine(c.hz, i)};
    });
    const SoundFigures f = Measure(pcm, 0, pcm.Frames());
    const double bands[3] = {f.low, f.mid, f.high};
    EXPECT_GT(bands[c.band], 0.99);
    EXPECT_NEAR(f.low + f.mid + f.high, 1.0, 1e-9);
  }
  // A mix: a quarter of the power at 5 kHz.
  const StereoPcm mix = Make(kSecond, [](size_t i) {
    const double v = std::sqrt(0.75) * Sine(200, i) + std::sqrt(0.25) * Sine(5000, i);
    return std::pair{0.4 * v, 0.4 * v};
  });
  EXPECT_NEAR(Measure(mix, 0, mix.Frames()).high, 0.25, 0.01);
}

TEST(SoundReport, CorrelationRunsFromMonoToOpposed) {
  const struct {
    double right;  // right = right * left + side * (another signal)
    double side;
    double expected;
  } cases[] = {{1, 0, 1.0}, {-1, 0, -1.0}, {0, 1, 0.0}, {1, 1, std::sqrt(0.5)}};
  for (const auto& c : cases) {
    const StereoPcm pcm = Make(kSecond, [&](size_t i) {
      const double a = Sine(300, i), b = Sine(470, i);
      return std::pair{0.3 * a, 0.3 * (c.right * a + c.side * b)};
    });
    EXPECT_NEAR(Measure(pcm, 0, pcm.Frames()).correlation, c.expected, 0.01) << c.right << " " << c.side;
  }
}

TEST(SoundReport, LevelsOfAKnownSine) {
  // A 1 kHz sine at half scale in both channels: peak -6 dB, RMS -9 dB, and the
  // loudness meters' calibration (a full-scale 1 kHz sine in one channel reads
  // -3.01 LUFS) gives -9.0 + 3.0 - 3.0 + ~0.7 of K weighting at 1 kHz.
  const StereoPcm pcm = Make(2 * kSecond, [](size_t i) {
    return std::pair{0.5 * Sine(1000, i), 0.5 * Sine(1000, i)};
  });
  const SoundFigures f = Measure(pcm, kSecond / 2, pcm.Frames());
  EXPECT_NEAR(f.peakDb, -6.02, 0.05);
  EXPECT_NEAR(f.rmsDb, -9.03, 0.05);
  EXPECT_NEAR(f.loudness, -6.0, 0.3);
  EXPECT_TRUE(f.clicks.empty());
}

TEST(SoundReport, FindsStepsAndSpikesButNotDrumsOrNoise) {
  // A quiet bass tone with a step in it, as a sample cut off mid-wave sounds.
  const StereoPcm step = Make(kSecond, [](size_t i) {
    return std::pair{0.3 * Sine(80, i) + (i > 20000 ? 0.1 : 0.0), 0.3 * Sine(80, i)};
  });
  ASSERT_EQ(FindClicks(step, 0, step.Frames()).size(), 1u);
  EXPECT_NEAR(static_cast<double>(FindClicks(step, 0, step.Frames())[0]), 20001, 2);
  // A one-sample spike on the right channel over a mid tone.
  const StereoPcm spike = Make(kSecond, [](size_t i) {
    return std::pair{0.3 * Sine(700, i), 0.3 * Sine(700, i) + (i == 30000 ? 0.2 : 0.0)};
  });
  EXPECT_EQ(FindClicks(spike, 0, spike.Frames()).size(), 1u);
  // Noise bursts that start at once (hats, snares) over the same tone, and a clean tone.
  Noise noise(5);
  const StereoPcm hats = Make(kSecond, [&](size_t i) {
    const size_t t = i % 5512;
    const double hat = t < 2000 ? 0.5 * noise.Next() * std::exp(-static_cast<double>(t) / 400) : 0;
    return std::pair{0.3 * Sine(80, i) + hat, 0.3 * Sine(80, i) + 0.7 * hat};
  });
  EXPECT_TRUE(FindClicks(hats, 0, hats.Frames()).empty());
  const StereoPcm tone = Make(kSecond, [](size_t i) {
    return std::pair{0.9 * Sine(3000, i), 0.9 * Sine(50, i)};
  });
  EXPECT_TRUE(FindClicks(tone, 0, tone.Frames()).empty());
}

}  // namespace
}  // namespace assets
