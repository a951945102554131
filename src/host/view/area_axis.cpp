/*
 * Builds the per-axis tap tables that the area and nearest scalers read: each output position
 * lists the source pixels it draws from and their weights out of kAreaOne. HalveAxis merges pairs
 * of positions of an axis made here.
 */
#include "host/view/area_axis.h"

#include <algorithm>
#include <cstdint>

namespace scale {

// Counted in units of 1/B source pixel everything is a whole number.
AreaAxis MakeAreaAxis(int source, int box) {
  AreaAxis axis;
  axis.first.resize(box);
  axis.count.resize(box);
  for (int j = 0; j < box; ++j) {
    // Output j spans [j*S, (j+1)*S) and source i spans [i*B, (i+1)*B) in these units; e.g. S=2,
    // B=3, j=1 covers [2,4), overlapping pixels 0 and 1 by 1 each, so each gets kAreaOne/2.
    const int64_t from = int64_t(j) * source, to = int64_t(j + 1) * source;
    int first = static_cast<int>(from / box);
    int last = static_cast<int>((to - 1) / box);
    axis.first[j] = static_cast<int>(axis.taps.size());
    int sum = 0, biggest = -1;
    for (int i = first; i <= last; ++i) {
      const int64_t overlap =
          std::min<int64_t>(to, int64_t(i + 1) * box) - std::max<int64_t>(from, int64_t(i) * box);
      // Rounded to nearest; a tap whose weight rounds to 0 is dropped.
      const int weight = static_cast<int>((overlap * kAreaOne + source / 2) / source);
      if (weight == 0) continue;
      if (biggest < 0 || weight > axis.taps[biggest].weight) biggest = static_cast<int>(axis.taps.size());
      axis.taps.push_back({i, weight});
      sum += weight;
    }
    // The rounding leftover goes to the largest tap, so each position sums to exactly kAreaOne.
    axis.taps[biggest].weight += kAreaOne - sum;
    axis.count[j] = static_cast<int>(axis.taps.size()) - axis.first[j];
  }
  return axis;
}

AreaAxis MakeNearestAxis(int source, int box) {
  AreaAxis axis;
  axis.first.resize(box);
  axis.count.assign(box, 1);
  for (int j = 0; j < box; ++j) {
    axis.first[j] = j;
    // The floor of (j+0.5)*S/B; S=2, B=3 gives 0, 1, 1.
    axis.taps.push_back({static_cast<int>((int64_t(2 * j + 1) * source) / (2 * int64_t(box))), kAreaOne});
  }
  return axis;
}

AreaAxis HalveAxis(const AreaAxis& full) {
  AreaAxis half;
  const int positions = static_cast<int>(full.first.size()) / 2;
  half.first.resize(positions);
  half.count.resize(positions);
  for (int j = 0; j < positions; ++j) {
    half.first[j] = static_cast<int>(half.taps.size());
    for (int k = 2 * j; k <= 2 * j + 1; ++k) {
      for (int t = full.first[k]; t < full.first[k] + full.count[k]; ++t) {
        const AreaTap tap = full.taps[t];
        // Searches only this position's taps, so a source shared by both halves becomes one tap.
        auto same = std::find_if(half.taps.begin() + half.first[j], half.taps.end(),
                                 [&](const AreaTap& other) { return other.source == tap.source; });
        if (same != half.taps.end())
          same->weight += tap.weight / 2;
        else
          half.taps.push_back({tap.source, tap.weight / 2});
      }
    }
    half.count[j] = static_cast<int>(half.taps.size()) - half.first[j];
  }
  return half;
}

}  // namespace scale
