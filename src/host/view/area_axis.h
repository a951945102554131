// Area weights along one axis, shared by every scaler that keeps old pixels sharp
// and even: enlarging by a whole factor with nearest-neighbour and then averaging
// the area under each output pixel gives every source pixel the share of an output
// pixel that its own square covers, whatever the factor. So the weights are simply
// the overlap of output pixel j, [j*S/B, (j+1)*S/B) in source pixels, with source
// pixel i; at a whole multiple each output pixel has one tap.
#pragma once
#include <vector>

namespace scale {

constexpr int kAreaShift = 14;
constexpr int kAreaOne = 1 << kAreaShift;

struct AreaTap {
  int source;
  int weight;  // of kAreaOne
};

// Per output position: its first tap and the number of taps; the weights of each
// output position add up to exactly kAreaOne.
struct AreaAxis {
  std::vector<int> first, count;
  std::vector<AreaTap> taps;
};

AreaAxis MakeAreaAxis(int source, int box);

// Nearest-neighbour as an axis of single taps: output position j takes the source
// pixel under its centre (as scale_modes.h's whole, fill and stretch do).
AreaAxis MakeNearestAxis(int source, int box);

// Each pair of positions of `full` as one position, the pair's taps at half weight:
// the mean of the two, for a half-resolution plane (4:2:0 chroma) over `full`.
// `full` has an even number of positions.
AreaAxis HalveAxis(const AreaAxis& full);

}  // namespace scale
