/*
 * Places a source picture in an output by ScaleMode and fills it: PlacePicture picks the box, and
 * ScalePixels paints the border around that box, then fills the box through AreaScale for sharp or
 * Nearest for every other mode. The names, parsing and cycling of modes share one table in enum
 * order.
 */
#include "host/view/scale_modes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/view/area_scale.h"

namespace scale {
namespace {

// Indexed by the enum's value, so its order must match ScaleMode; ParseScaleMode and NextScaleMode
// both count four entries.
constexpr const char* kNames[] = {"sharp", "whole", "fill", "stretch"};

// The largest box of the given shape inside the output, centred.
Rect ShapeBox(int aspectWidth, int aspectHeight, int outWidth, int outHeight) {
  // Width-limited first, and height-limited when that is too tall: 4:3 in 1920x1080 gives 1440
  // high, too tall, so the box is 1440x1080 at x 240.
  int64_t w = outWidth, h = int64_t(outWidth) * aspectHeight / aspectWidth;
  if (h > outHeight) {
    h = outHeight;
    w = int64_t(outHeight) * aspectWidth / aspectHeight;
  }
  Rect box;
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
    // Rows that sample the same source row are copied from the output row above instead of being
    // sampled again.
    if (y > 0 && down[y] == down[y - 1]) {
      std::memcpy(row, row - outPitch, static_cast<size_t>(box.width) * 4);
      continue;
    }
    const uint32_t* src = pixels + static_cast<size_t>(down[y]) * pitch;
    for (int x = 0; x < box.width; ++x) row[x] = src[across[x]];
  }
}

}  // namespace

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

ScaleMode NextScaleMode(ScaleMode mode) { return static_cast<ScaleMode>((static_cast<int>(mode) + 1) % 4); }

Rect PlacePicture(ScaleMode mode, const Source& source, int outWidth, int outHeight) {
  outWidth = std::max(outWidth, 1);
  outHeight = std::max(outHeight, 1);
  switch (mode) {
    case ScaleMode::kStretch: return Rect{0, 0, outWidth, outHeight};
    case ScaleMode::kWhole: {
      // Whole mode ignores the aspect and keeps square pixels: 640x480 in 1920x1080 gives min(3,2)
      // = 2, so 1280x960 at (320,60); a factor below 1 falls through to the shaped box.
      const int factor = std::min(outWidth / source.width, outHeight / source.height);
      if (factor < 1) break;
      const int w = source.width * factor, h = source.height * factor;
      return Rect{(outWidth - w) / 2, (outHeight - h) / 2, w, h};
    }
    case ScaleMode::kSharp:
    case ScaleMode::kFill: break;
  }
  return ShapeBox(source.aspectWidth, source.aspectHeight, outWidth, outHeight);
}

void ScalePixels(ScaleMode mode, const Source& source, const uint32_t* pixels, int pitch, uint32_t* out,
                 int outWidth, int outHeight, int outPitch, uint32_t border) {
  const Rect box = PlacePicture(mode, source, outWidth, outHeight);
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
  if (mode == ScaleMode::kSharp)
    AreaScale(source, pixels, pitch, origin, outPitch, box);
  else
    Nearest(source, pixels, pitch, origin, outPitch, box);
}

}  // namespace scale
