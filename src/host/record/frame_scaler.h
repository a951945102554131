// Turns one indexed 640x480 screen (colour numbers + the 6-bit colour table) into
// a video frame of any size: the picture as large as its shape allows, centred,
// with black bars. Pixels stay sharp and even: the picture is enlarged by a whole
// factor with nearest-neighbour and then brought down to the box with an area
// filter, so every screen pixel covers the same share of the frame. At a whole
// multiple of the screen size no filtering happens at all.
//
// The two steps are done in one pass: the weight of a screen pixel in an output
// pixel is its area in the enlarged picture under that output pixel.
//
// That is the sharp mode of scale_modes.h; the others can be asked for as well:
// whole (the largest whole factor, black around it), fill (the 4:3 box with
// nearest-neighbour) and stretch (the whole frame, nearest-neighbour).
#pragma once
#include <cstdint>
#include <vector>

#include "host/view/area_axis.h"
#include "host/view/scale_modes.h"
#include "pc/vga.h"

namespace record {

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

// How YUV output is coded.
struct YuvCoding {
  bool bt709 = true;       // otherwise BT.601
  bool fullRange = false;  // otherwise 16..235 / 16..240
};

class FrameScaler {
 public:
  // Output width and height must be even (4:2:0 chroma needs whole 2x2 blocks).
  FrameScaler(int sourceWidth, int sourceHeight, int width, int height,
              scale::ScaleMode mode = scale::ScaleMode::kSharp);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Where the picture lies in the frame; position and size are even.
  const Box& PictureBox() const { return box_; }
  // True when every screen pixel becomes a whole square (no filter is used).
  bool Exact() const { return exact_; }

  // 8-bit B, G, R, 0 per pixel (the layout lossless coding takes), bars black.
  void ToBgr0(const uint8_t* pixels, const uint8_t* dac, uint8_t* out, int stride) const;
  // Planar 4:2:0 with the chroma of each 2x2 block as the area mean, bars black.
  void ToYuv420(const uint8_t* pixels, const uint8_t* dac, const YuvCoding& coding, uint8_t* const planes[3],
                const int strides[3]) const;

 private:
  using Axis = scale::AreaAxis;
  // Filters one channel (values per colour number, 8.8 fixed point) into the box
  // of a plane; step is the distance between output pixels in bytes.
  void Plane(const uint8_t* pixels, const uint16_t* table, const Axis& across, const Axis& down, uint8_t* out,
             int stride, int step) const;

  // Whole multiples: each screen row becomes one output row of repeated values,
  // copied factor times; values are 8-bit per colour number.
  template <typename T>
  void Replicate(const uint8_t* pixels, const T* table, int factor, uint8_t* out, int stride) const;

  int sourceWidth_, sourceHeight_, width_, height_;
  int factor_ = 0;  // the whole factor when exact
  Box box_;
  bool exact_ = false;
  Axis across_, down_, acrossHalf_, downHalf_;
  mutable std::vector<uint16_t> rows_;  // horizontally filtered source rows
};

}  // namespace record
