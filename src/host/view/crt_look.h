// An optional CRT look for a picture enlarged by a whole factor: each screen row's
// last output row is a darker scanline, and the columns carry a light aperture
// grille (output column x favours red, green, blue in turn, x % 3, by dimming the
// other two channels a little). At 1x there is no room for it: the picture stays.
#pragma once
#include <cstdint>

namespace scale {

// Brightness of a scanline row and of the channels a grille column dims, of 256; a
// channel is multiplied by the product of the two that apply (itself of 256,
// rounded down) and rounded down.
constexpr int kCrtScanline = 160;
constexpr int kCrtMask = 216;

// Applies the look in place to `width` x `height` pixels (0xAARRGGBB, pitch in
// pixels) that are a picture enlarged `factor` times, from its top-left corner.
// False (nothing changed) when factor < 2.
bool ApplyCrtLook(uint32_t* pixels, int width, int height, int pitch, int factor);

}  // namespace scale
