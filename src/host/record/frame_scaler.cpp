/*
 * Converts one indexed screen into a BGR0 frame or three 4:2:0 YUV planes of the output size. The
 * constructor fixes the even-sided picture box, decides whether the box is an exact whole multiple
 * of the screen, and builds the horizontal and vertical axes at full and half size. Each
 * conversion turns the colour table into per-colour-number values, fills the bars, and then either
 * repeats pixels with Replicate (exact case) or filters each channel with Plane. rows_ is scratch
 * space shared by every Plane call on one object.
 */
#include "host/record/frame_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "host/view/area_axis.h"

namespace record {
namespace {

constexpr int kShift = scale::kAreaShift;
constexpr int kOne = scale::kAreaOne;

// Fills everything of a plane outside the box with one value.
void FillBars(uint8_t* out, int stride, int step, int width, int height, const Box& box, uint8_t value) {
  auto fill = [&](int x0, int x1, int y) {
    uint8_t* row = out + static_cast<size_t>(y) * stride;
    if (step == 1) {
      std::memset(row + x0, value, static_cast<size_t>(x1 - x0));
    } else {
      for (int x = x0; x < x1; ++x) row[static_cast<size_t>(x) * step] = value;
    }
  };
  for (int y = 0; y < height; ++y) {
    if (y < box.y || y >= box.y + box.height) {
      fill(0, width, y);
    } else {
      fill(0, box.x, y);
      fill(box.x + box.width, width, y);
    }
  }
}

}  // namespace

FrameScaler::FrameScaler(int sourceWidth, int sourceHeight, int width, int height, scale::ScaleMode mode)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), width_(width), height_(height) {
  // An odd or too-small output size is rejected here, before any box or axis is built.
  if (sourceWidth <= 0 || sourceHeight <= 0 || width < 2 || height < 2 || width % 2 || height % 2)
    throw std::invalid_argument("frame size must be even and at least 2x2");
  // The picture's place by the mode, with even sides and offsets (4:2:0 chroma).
  const scale::Rect place =
      scale::PlacePicture(mode, {sourceWidth, sourceHeight, sourceWidth, sourceHeight}, width, height);
  // Each side is rounded down to even and the offset is kept even so 2x2 chroma blocks line up
  // with the box. For example, a 1277-wide place in a 1280 frame becomes 1276 wide at x 2.
  box_.width = place.width & ~1;
  box_.height = place.height & ~1;
  box_.x = ((width - box_.width) / 2) & ~1;
  box_.y = ((height - box_.height) / 2) & ~1;
  // Exact only when both sides are the same whole multiple. A 1280x960 box of a 640x480 screen
  // gives factor 2, while 1280x720 does not.
  exact_ = box_.width % sourceWidth == 0 && box_.height % sourceHeight == 0 &&
           box_.width / sourceWidth == box_.height / sourceHeight;
  if (exact_) factor_ = box_.width / sourceWidth;
  // Sharp builds area axes separately for the half-size chroma box. The other modes derive their
  // chroma axes by halving the full-size nearest axes.
  if (mode == scale::ScaleMode::kSharp) {
    across_ = scale::MakeAreaAxis(sourceWidth, box_.width);
    down_ = scale::MakeAreaAxis(sourceHeight, box_.height);
    acrossHalf_ = scale::MakeAreaAxis(sourceWidth, box_.width / 2);
    downHalf_ = scale::MakeAreaAxis(sourceHeight, box_.height / 2);
  } else {
    across_ = scale::MakeNearestAxis(sourceWidth, box_.width);
    down_ = scale::MakeNearestAxis(sourceHeight, box_.height);
    acrossHalf_ = scale::HalveAxis(across_);
    downHalf_ = scale::HalveAxis(down_);
  }
}

void FrameScaler::Plane(const uint8_t* pixels, const uint16_t* table, const Axis& across, const Axis& down,
                        uint8_t* out, int stride, int step) const {
  const int boxWidth = static_cast<int>(across.first.size());
  const int boxHeight = static_cast<int>(down.first.size());
  // Holds every source row filtered across: sourceHeight_ rows of boxWidth 8.8 values each.
  rows_.resize(static_cast<size_t>(sourceHeight_) * boxWidth);
  // Across: each screen row to the box's width, still in 8.8 fixed point.
  for (int y = 0; y < sourceHeight_; ++y) {
    const uint8_t* src = pixels + static_cast<size_t>(y) * sourceWidth_;
    uint16_t* dst = rows_.data() + static_cast<size_t>(y) * boxWidth;
    for (int x = 0; x < boxWidth; ++x) {
      const scale::AreaTap* tap = &across.taps[across.first[x]];
      const int n = across.count[x];
      // A single tap copies the table value as is, with no weight applied.
      if (n == 1) {
        dst[x] = table[src[tap->source]];
        continue;
      }
      // Starting the sum at half of kOne makes the shift by kShift round to nearest instead of
      // truncating.
      uint32_t sum = kOne / 2;
      for (int t = 0; t < n; ++t) sum += uint32_t(table[src[tap[t].source]]) * uint32_t(tap[t].weight);
      dst[x] = static_cast<uint16_t>(sum >> kShift);
    }
  }
  // Down: rows of the box, rounded to 8 bits.
  for (int y = 0; y < boxHeight; ++y) {
    const scale::AreaTap* tap = &down.taps[down.first[y]];
    const int n = down.count[y];
    uint8_t* dst = out + static_cast<size_t>(y) * stride;
    if (n == 1) {
      const uint16_t* src = rows_.data() + static_cast<size_t>(tap->source) * boxWidth;
      for (int x = 0; x < boxWidth; ++x)
        dst[static_cast<size_t>(x) * step] = static_cast<uint8_t>((src[x] + 128) >> 8);
      continue;
    }
    const uint16_t* a = rows_.data() + static_cast<size_t>(tap[0].source) * boxWidth;
    if (n == 2) {
      const uint16_t* b = rows_.data() + static_cast<size_t>(tap[1].source) * boxWidth;
      const uint32_t wa = tap[0].weight, wb = tap[1].weight;
      for (int x = 0; x < boxWidth; ++x)
        dst[static_cast<size_t>(x) * step] =
            static_cast<uint8_t>((a[x] * wa + b[x] * wb + (1u << (kShift + 7))) >> (kShift + 8));
      continue;
    }
    for (int x = 0; x < boxWidth; ++x) {
      uint32_t sum = 1u << (kShift + 7);
      for (int t = 0; t < n; ++t)
        sum += uint32_t(rows_[static_cast<size_t>(tap[t].source) * boxWidth + x]) * uint32_t(tap[t].weight);
      dst[static_cast<size_t>(x) * step] = static_cast<uint8_t>(sum >> (kShift + 8));
    }
  }
}

template <typename T>
void FrameScaler::Replicate(const uint8_t* pixels, const T* table, int factor, uint8_t* out,
                            int stride) const {
  // Bytes in one enlarged row: 640 pixels at factor 2 with 4-byte T give 5120.
  const int rowBytes = sourceWidth_ * factor * static_cast<int>(sizeof(T));
  for (int y = 0; y < sourceHeight_; ++y) {
    const uint8_t* src = pixels + static_cast<size_t>(y) * sourceWidth_;
    uint8_t* first = out + static_cast<size_t>(y) * factor * stride;
    T* row = reinterpret_cast<T*>(first);
    if (factor == 1) {
      for (int x = 0; x < sourceWidth_; ++x) row[x] = table[src[x]];
    } else {
      for (int x = 0; x < sourceWidth_; ++x)
        for (int k = 0; k < factor; ++k) row[x * factor + k] = table[src[x]];
    }
    // The first output row of each screen row is written once, then copied to the remaining
    // factor-1 rows.
    for (int k = 1; k < factor; ++k) std::memcpy(first + static_cast<size_t>(k) * stride, first, rowBytes);
  }
}

void FrameScaler::ToBgr0(const uint8_t* pixels, const uint8_t* dac, uint8_t* out, int stride) const {
  uint16_t tables[3][256];
  for (int c = 0; c < 256; ++c)
    for (int k = 0; k < 3; ++k)
      tables[k][c] = static_cast<uint16_t>(pc::DacLevel8(dac[c * 3 + k] & 0x3F) << 8);
  // Four passes with step 4 clear all four bytes of each bar pixel.
  for (int k = 0; k < 4; ++k) FillBars(out + k, stride, 4, width_, height_, box_, 0);
  uint8_t* origin = out + static_cast<size_t>(box_.y) * stride + static_cast<size_t>(box_.x) * 4;
  if (exact_) {
    uint32_t colours[256];  // B, G, R, 0 in memory order
    for (int c = 0; c < 256; ++c) {
      const uint8_t bgr0[4] = {static_cast<uint8_t>(tables[2][c] >> 8),
                               static_cast<uint8_t>(tables[1][c] >> 8),
                               static_cast<uint8_t>(tables[0][c] >> 8), 0};
      std::memcpy(&colours[c], bgr0, 4);
    }
    Replicate(pixels, colours, factor_, origin, stride);
    return;
  }
  // B, G, R in memory order; the fourth byte stays 0.
  for (int k = 0; k < 3; ++k) Plane(pixels, tables[k], across_, down_, origin + (2 - k), stride, 4);
  // Plane writes only the three colour bytes, so the fourth byte inside the box is cleared here.
  for (int y = 0; y < box_.height; ++y) {
    uint8_t* row = origin + static_cast<size_t>(y) * stride;
    for (int x = 0; x < box_.width; ++x) row[x * 4 + 3] = 0;
  }
}

void FrameScaler::ToYuv420(const uint8_t* pixels, const uint8_t* dac, const YuvCoding& coding,
                           uint8_t* const planes[3], const int strides[3]) const {
  // The matrix works on the 8-bit values the window shows; filtering is linear, so
  // it may follow the conversion.
  const double kr = coding.bt709 ? 0.2126 : 0.299, kb = coding.bt709 ? 0.0722 : 0.114;
  const double kg = 1.0 - kr - kb;
  // Limited range keeps luma in 16..235 and chroma in 16..240, centred on 128.
  const double yScale = coding.fullRange ? 255.0 : 219.0, cScale = coding.fullRange ? 255.0 : 224.0;
  const double yOffset = coding.fullRange ? 0.0 : 16.0;
  uint16_t luma[256], cb[256], cr[256];
  for (int c = 0; c < 256; ++c) {
    const double r = pc::DacLevel8(dac[c * 3] & 0x3F) / 255.0,
                 g = pc::DacLevel8(dac[c * 3 + 1] & 0x3F) / 255.0,
                 b = pc::DacLevel8(dac[c * 3 + 2] & 0x3F) / 255.0;
    const double ey = kr * r + kg * g + kb * b;
    const double eb = (b - ey) / (2.0 * (1.0 - kb)), er = (r - ey) / (2.0 * (1.0 - kr));
    auto fixed = [](double v) {
      // Clamps to 0..255 before converting to 8.8, so out-of-range values saturate.
      return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 255.0) * 256.0));
    };
    luma[c] = fixed(yOffset + yScale * ey);
    cb[c] = fixed(128.0 + cScale * eb);
    cr[c] = fixed(128.0 + cScale * er);
  }
  const uint8_t black = coding.fullRange ? 0 : 16;
  FillBars(planes[0], strides[0], 1, width_, height_, box_, black);
  // Halving stays exact because the box position and size are even.
  Box half{box_.x / 2, box_.y / 2, box_.width / 2, box_.height / 2};
  FillBars(planes[1], strides[1], 1, width_ / 2, height_ / 2, half, 128);
  FillBars(planes[2], strides[2], 1, width_ / 2, height_ / 2, half, 128);
  uint8_t* lumaOrigin = planes[0] + static_cast<size_t>(box_.y) * strides[0] + box_.x;
  uint8_t* chromaOrigins[2] = {planes[1] + static_cast<size_t>(half.y) * strides[1] + half.x,
                               planes[2] + static_cast<size_t>(half.y) * strides[2] + half.x};
  // At factor 2 each chroma sample covers exactly one screen pixel, so chroma repeats at factor 1.
  // An odd factor such as 3 lets 2x2 blocks straddle screen pixels, so that case falls through to
  // filtering.
  if (exact_ && factor_ % 2 == 0) {
    // Every chroma sample lies inside one screen pixel: no filtering at all.
    uint8_t y8[256], cb8[256], cr8[256];
    for (int c = 0; c < 256; ++c) {
      y8[c] = static_cast<uint8_t>((luma[c] + 128) >> 8);
      cb8[c] = static_cast<uint8_t>((cb[c] + 128) >> 8);
      cr8[c] = static_cast<uint8_t>((cr[c] + 128) >> 8);
    }
    Replicate(pixels, y8, factor_, lumaOrigin, strides[0]);
    Replicate(pixels, cb8, factor_ / 2, chromaOrigins[0], strides[1]);
    Replicate(pixels, cr8, factor_ / 2, chromaOrigins[1], strides[2]);
    return;
  }
  // Luma uses the full-size axes; both chroma planes use the half-size ones.
  Plane(pixels, luma, across_, down_, lumaOrigin, strides[0], 1);
  Plane(pixels, cb, acrossHalf_, downHalf_, chromaOrigins[0], strides[1], 1);
  Plane(pixels, cr, acrossHalf_, downHalf_, chromaOrigins[1], strides[2], 1);
}

}  // namespace record
