// Timing and level of a module as libopenmpt plays it: when the song reaches the
// orders and rows the intro's picture follows, and how loud it gets.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

struct TuneMeasure {
  std::string log;               // what libopenmpt said while loading (empty when clean)
  int orders = 0;                // entries in the order list
  std::vector<int> rowsAtOrder;  // rows of the pattern at each order
  double order1 = 0;             // seconds until order 1 starts
  double order2 = 0;             // seconds until order 2 starts
  double rows[6] = {};           // seconds until rows 6, 12, 18, 24, 30, 62 of order 2
  double songSeconds = 0;        // one pass through the order list
  float peak = 0;                // largest sample, 1.0 = full scale
  double peakSeconds = 0;        // where it occurs
};

inline constexpr int kMarkRows[6] = {6, 12, 18, 24, 30, 62};

// Renders at 44100 Hz stereo without dither, for `renderSeconds` (looping the song).
TuneMeasure MeasureTune(const std::vector<uint8_t>& module, double renderSeconds);

// Renders the song to a 16-bit stereo WAV file, for listening.
std::vector<uint8_t> RenderWav(const std::vector<uint8_t>& module, double seconds);

}  // namespace assets
