/*
 * Fits a source picture into an output buffer in one of four modes, named by the strings in
 * kNames. PlacePicture picks the box: the whole output, the largest whole-number enlargement, or
 * the largest centred box of the source's aspect shape. ScalePixels fills everything outside that
 * box with the border colour and then fills the box itself. The "sharp" mode fills it with Area's
 * two-pass area mean, and every other mode uses Nearest's point sampling.
 */
#include "host/scale/scale_modes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/scale/area_axis.h"

namespace scale {
namespace {

// The order must match ScaleMode's values: ScaleModeName indexes this array by the enum, and
// ParseScaleMode casts the index back to it; the count 4 is also written out in ParseScaleMode and
// NextScaleMode.
constexpr const char* kNames[] = {"sharp", "whole", "fill", "stretch"};

// The largest box of the given shape inside the output, centred.
Rect ShapeBox(int aspectWidth, int aspectHeight, int outWidth, int outHeight) {
  // Width first, then height if that overflows: aspect 4:3 in 1920x1080 gives h = 1440 > 1080, so
  // h = 1080, w = 1440, and the box sits at x = 240, y = 0.
  int64_t w = outWidth, h = int64_t(outWidth) * aspectHeight / aspectWidth;
  if (h > outHeight) {
    h = outHeight;
    w = int64_t(outHeight) * aspectWidth / aspectHeight;
  }
  Rect box;
  // At least one pixel each way, so a very thin output still gets a non-empty box.
  box.width = std::max<int>(static_cast<int>(w), 1);
  box.height = std::max<int>(static_cast<int>(h), 1);
  box.x = (outWidth - box.width) / 2;
  box.y = (outHeight - box.height) / 2;
  return box;
}

// Source position of each output position along one axis, sampled at the centre.
std::vector<int> NearestAxis(int source, int box) {
  std::vector<int> index(box);
  for (int j = 0; j < box; ++j)
    index[j] = static_cast<int>((int64_t(2 * j + 1) * source) / (2 * int64_t(box)));
  return index;
}

void Nearest(const Source& source, const uint32_t* pixels, int pitch, uint32_t* origin, int outPitch,
             const Rect& box) {
  const std::vector<int> across = NearestAxis(source.width, box.width);
  const std::vector<int> down = NearestAxis(source.height, box.height);
  for (int y = 0; y < box.height; ++y) {
    uint32_t* row = origin + static_cast<size_t>(y) * outPitch;
    // A source row repeated by enlarging is scaled once, and then copied from the output row
    // above.
    if (y > 0 && down[y] == down[y - 1]) {
      std::memcpy(row, row - outPitch, static_cast<size_t>(box.width) * 4);
      continue;
    }
    const uint32_t* src = pixels + static_cast<size_t>(down[y]) * pitch;
    for (int x = 0; x < box.width; ++x) row[x] = src[across[x]];
  }
}

// Area mean of each output pixel, the four bytes of a pixel each on its own. Both
// passes keep 8-bit values: where one source pixel covers an output pixel whole
// (most of them, when enlarging) the value is copied; the two-tap rows of the
// second pass are written so that they become vector code.
void Area(const Source& source, const uint32_t* pixels, int pitch, uint32_t* origin, int outPitch,
          const Rect& box) {
  const AreaAxis across = MakeAreaAxis(source.width, box.width);
  const AreaAxis down = MakeAreaAxis(source.height, box.height);
  // Intermediate picture: every source row already scaled across to box.width columns, which the
  // vertical pass then mixes.
  std::vector<uint32_t> rows(static_cast<size_t>(source.height) * box.width);
  for (int y = 0; y < source.height; ++y) {
    const uint32_t* src = pixels + static_cast<size_t>(y) * pitch;
    uint32_t* dst = rows.data() + static_cast<size_t>(y) * box.width;
    for (int x = 0; x < box.width; ++x) {
      const AreaTap* tap = &across.taps[across.first[x]];
      const int n = across.count[x];
      if (n == 1) {
        dst[x] = src[tap->source];
        continue;
      }
      uint32_t value = 0;
      for (int c = 0; c < 32; c += 8) {
        // Each byte is weighted separately; the sum starts at half of kAreaOne so that the shift
        // by kAreaShift rounds.
        uint32_t sum = kAreaOne / 2;
        for (int t = 0; t < n; ++t) sum += ((src[tap[t].source] >> c) & 0xFF) * uint32_t(tap[t].weight);
        value |= (sum >> kAreaShift) << c;
      }
      dst[x] = value;
    }
  }
  const int bytes = box.width * 4;
  for (int y = 0; y < box.height; ++y) {
    const AreaTap* tap = &down.taps[down.first[y]];
    const int n = down.count[y];
    uint32_t* out = origin + static_cast<size_t>(y) * outPitch;
    if (n == 1) {
      std::memcpy(out, rows.data() + static_cast<size_t>(tap->source) * box.width,
                  static_cast<size_t>(bytes));
      continue;
    }
    uint8_t* dst = reinterpret_cast<uint8_t*>(out);
    // Two taps: the rows are taken as flat bytes, so all four channels go through one plain loop
    // of width*4 bytes.
    if (n == 2) {
      const uint8_t* a =
          reinterpret_cast<const uint8_t*>(rows.data() + static_cast<size_t>(tap[0].source) * box.width);
      const uint8_t* b =
          reinterpret_cast<const uint8_t*>(rows.data() + static_cast<size_t>(tap[1].source) * box.width);
      const uint16_t wa = static_cast<uint16_t>(tap[0].weight), wb = static_cast<uint16_t>(tap[1].weight);
      for (int x = 0; x < bytes; ++x)
        dst[x] = static_cast<uint8_t>(
            (uint32_t(uint16_t(a[x]) * wa) + uint32_t(uint16_t(b[x]) * wb) + kAreaOne / 2) >> kAreaShift);
      continue;
    }
    // Three or more taps: the same weighted, rounded byte sum, read straight from each tap's row.
    for (int x = 0; x < bytes; ++x) {
      uint32_t sum = kAreaOne / 2;
      for (int t = 0; t < n; ++t)
        sum += uint32_t(reinterpret_cast<const uint8_t*>(rows.data() +
                                                         static_cast<size_t>(tap[t].source) * box.width)[x]) *
               uint32_t(tap[t].weight);
      dst[x] = static_cast<uint8_t>(sum >> kAreaShift);
    }
  }
}

}  // namespace

// Indexes kNames by the enum's value.
const char* ScaleModeName(ScaleMode mode) { return kNames[static_cast<int>(mode)]; }

bool ParseScaleMode(const std::string& name, ScaleMode* mode) {
  for (int i = 0; i < 4; ++i) {
    if (name == kNames[i]) {
      *mode = static_cast<ScaleMode>(i);
      return true;
    }
  }
  return false;
}

// Cycles sharp, whole, fill, stretch, then back to sharp.
ScaleMode NextScaleMode(ScaleMode mode) { return static_cast<ScaleMode>((static_cast<int>(mode) + 1) % 4); }

Rect PlacePicture(ScaleMode mode, const Source& source, int outWidth, int outHeight) {
  outWidth = std::max(outWidth, 1);
  outHeight = std::max(outHeight, 1);
  switch (mode) {
    case ScaleMode::kStretch: return Rect{0, 0, outWidth, outHeight};
    case ScaleMode::kWhole: {
      // Example: 320x200 in 1920x1080 gives min(6, 5) = 5, so 1600x1000 at (160, 40).
      const int factor = std::min(outWidth / source.width, outHeight / source.height);
      // A source larger than the output can't be shown whole at any factor, so it gets the aspect
      // box instead.
      if (factor < 1) break;
      const int w = source.width * factor, h = source.height * factor;
      return Rect{(outWidth - w) / 2, (outHeight - h) / 2, w, h};
    }
    // Sharp and fill share a box; they differ only in the sampler ScalePixels picks.
    case ScaleMode::kSharp:
    case ScaleMode::kFill: break;
  }
  return ShapeBox(source.aspectWidth, source.aspectHeight, outWidth, outHeight);
}

void ScalePixels(ScaleMode mode, const Source& source, const uint32_t* pixels, int pitch, uint32_t* out,
                 int outWidth, int outHeight, int outPitch, uint32_t border) {
  const Rect box = PlacePicture(mode, source, outWidth, outHeight);
  // Border only outside the box, so each box pixel is written once, by the scaler.
  for (int y = 0; y < outHeight; ++y) {
    uint32_t* row = out + static_cast<size_t>(y) * outPitch;
    if (y < box.y || y >= box.y + box.height) {
      std::fill(row, row + outWidth, border);
    } else {
      std::fill(row, row + box.x, border);
      std::fill(row + box.x + box.width, row + outWidth, border);
    }
  }
  uint32_t* origin = out + static_cast<size_t>(box.y) * outPitch + box.x;
  // Area mean only for sharp; whole, fill and stretch sample the nearest pixel.
  if (mode == ScaleMode::kSharp)
    Area(source, pixels, pitch, origin, outPitch, box);
  else
    Nearest(source, pixels, pitch, origin, outPitch, box);
}

}  // namespace scale
