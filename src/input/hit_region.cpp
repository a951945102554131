/*
 * Tests points against inclusive bounds, shifting each earlier result into WasInside so callers
 * can see the pointer enter or leave.
 */
#include "input/hit_region.h"

void HitRegion::SetRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Left = left;
  Top = top;
  Right = right;
  Bottom = bottom;
}

uint8_t HitRegion::TestPoint(int32_t column, int32_t row) {
  const bool inside = Left <= column && column <= Right && Top <= row && row <= Bottom;
  WasInside = Inside;
  Inside = inside ? 1 : 0;
  return Inside;
}
