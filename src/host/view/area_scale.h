// The area filter behind the sharp mode: each output pixel of a box the mean of the
// source pixels under it, each byte of a 32-bit pixel on its own (see area_axis.h
// for the weights). Two versions with the same bytes out: the plain one, which
// works at any size, and the fast one the window uses for every frame.
#pragma once
#include <cstdint>

#include "host/view/scale_modes.h"

namespace scale {

// Scales source (pitch in pixels) into the box.width x box.height pixels at origin
// (outPitch in pixels); nothing outside the box is touched.
void AreaScalePlain(const Source& source, const uint32_t* pixels, int pitch, uint32_t* origin, int outPitch,
                    const Rect& box);
void AreaScale(const Source& source, const uint32_t* pixels, int pitch, uint32_t* origin, int outPitch,
               const Rect& box);

}  // namespace scale
