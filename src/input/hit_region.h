/// @file
/// @brief A rectangle that points (such as the mouse position) are tested against. It
/// keeps the latest result and the one before, so a caller sees the pointer enter
/// or leave.
#pragma once
#include <cstdint>

/// A rectangle on the screen with the latest two results of a point test.
class HitRegion {
 public:
  /// The region of the single pixel (0, 0); both results 0.
  HitRegion() = default;

  /// Replaces the bounds; the kept results stay.
  void SetRegion(int32_t left, int32_t top, int32_t right, int32_t bottom);
  /// 1 when Left <= column <= Right and Top <= row <= Bottom, else 0; the result
  /// becomes Inside and the previous Inside becomes WasInside.
  uint8_t TestPoint(int32_t column, int32_t row);

  /// Inclusive bounds: a region with Left > Right or Top > Bottom holds no point.
  int32_t Left = 0;       ///< first column inside, in pixels
  int32_t Top = 0;        ///< first row inside
  int32_t Right = 0;      ///< last column inside
  int32_t Bottom = 0;     ///< last row inside
  uint8_t Inside = 0;     ///< result of the latest TestPoint (1 inside, 0 outside)
  uint8_t WasInside = 0;  ///< result of the TestPoint before it
};
