// How a rendered tune sounds, in numbers: per section, where the energy sits in the
// spectrum, how wide the stereo image is, how loud it is, its peak, and any clicks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// Interleaved stereo at 44100 Hz, full scale = 1.0.
struct StereoPcm {
  std::vector<float> samples;
  size_t Frames() const { return samples.size() / 2; }
};

struct SoundFigures {
  double low = 0, mid = 0, high = 0;  // energy fractions: < 600 Hz, 600-2500 Hz, > 2500 Hz
  double correlation = 0;             // of left and right, 1 = mono
  double rmsDb = -200;                // RMS of both channels, dBFS
  double loudness = -200;             // K-weighted, ungated mean over the span ("LUFS")
  double peakDb = -200;               // largest sample, dBFS
  std::vector<size_t> clicks;         // frames where a click stands out of its surroundings
};

// Figures of frames [from, to) of `pcm`.
SoundFigures Measure(const StereoPcm& pcm, size_t from, size_t to);

// Frames where the signal jumps in a way nothing around it does: a step or a spike
// that stands far above the local roughness (second difference) on both sides.
// Drum onsets and noise are rough on the side after the jump too, so they pass.
std::vector<size_t> FindClicks(const StereoPcm& pcm, size_t from, size_t to);

// A part of the song: a pattern at an order, or one bar (16 rows) of it.
struct TuneSection {
  std::string name;
  size_t from = 0, to = 0;  // frames
  SoundFigures figures;
};

struct TuneReport {
  std::string log;                  // libopenmpt's loading messages
  StereoPcm pcm;                    // one pass through the order list
  std::vector<TuneSection> orders;  // one per order
  std::vector<TuneSection> bars;    // every 16 rows of every order
  SoundFigures whole;
};

// Renders one pass of the song (no dither, 44100 Hz stereo) and measures it.
TuneReport ReportTune(const std::vector<uint8_t>& module);

// A spectrogram of the left+right sum, log-frequency (30 Hz .. 20 kHz) upwards, time
// to the right, with a strip underneath that shows the stereo width (side/mid level)
// and marks at every order: 8-bit RGB rows, width x height x 3.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};
Image Spectrogram(const StereoPcm& pcm, const std::vector<TuneSection>& orders);

}  // namespace assets
