// How a screen of old pixels fills a window (or any picture of another size):
//   sharp  the largest box of the screen's shape, each output pixel the area mean of
//          the screen pixels under it (as if enlarged by the largest whole factor and
//          then filtered down to the box): sharp edges, even pixel sizes;
//   whole  the largest whole factor with square pixels, centred, black borders;
//          pixel-perfect (the plain box with nearest when not even 1x fits);
//   fill   the box of the screen's shape with nearest-neighbour;
//   stretch  the whole window, nearest-neighbour, shape lost.
// The screen's shape is given apart from its pixel count: 640x480 and the 720x400
// text screen both showed at 4:3 on a PC monitor; square pixels are 720:400.
#pragma once
#include <cstdint>
#include <string>

namespace scale {

enum class ScaleMode { kSharp, kWhole, kFill, kStretch };

// "sharp", "whole", "fill", "stretch".
const char* ScaleModeName(ScaleMode mode);
// False when `name` is none of the names above.
bool ParseScaleMode(const std::string& name, ScaleMode* mode);
// The mode after `mode` in the order above, stretch followed by sharp.
ScaleMode NextScaleMode(ScaleMode mode);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// A source of width x height pixels shown at the shape aspectWidth:aspectHeight.
struct Source {
  int width, height;
  int aspectWidth, aspectHeight;
};

// Where the picture lies in an outWidth x outHeight output (at least 1x1).
Rect PlacePicture(ScaleMode mode, const Source& source, int outWidth, int outHeight);

// Scales 32-bit pixels (any byte order: the four bytes are filtered alike) into
// out, outWidth x outHeight, filling everything outside the picture with `border`.
// Pitches are in pixels.
void ScalePixels(ScaleMode mode, const Source& source, const uint32_t* pixels, int pitch, uint32_t* out,
                 int outWidth, int outHeight, int outPitch, uint32_t border = 0xFF000000u);

}  // namespace scale
