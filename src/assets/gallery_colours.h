// The gallery's own colour entries. Effects keep to entries 0..239; the menu, the
// labels and the cursor use the top sixteen, which the gallery writes back after
// every palette effect so that the controls never change colour.
#pragma once
#include <cstdint>

namespace gallery {

constexpr int kEffectColours = 240;  // entries 0..239 belong to the effect shown

enum UiColour : uint8_t {
  kMenuBackground = 240,
  kBoxFill = 241,  // a box border is drawn additively with +1 over its fill
  kBoxBorder = 242,
  kHoverFill = 243,
  kHoverBorder = 244,
  kSelectedFill = 245,
  kSelectedBorder = 246,
  kPlate = 247,  // behind the labels drawn over an effect
  kAccent = 248,
  kCursorOutline = 252,
  kCursorFill = 253,
  kCursorShade = 254,
  kText = 255,  // additive strokes with increment 255 always land here
};

struct UiEntry {
  uint8_t index, red, green, blue;  // 6-bit components
};

// clang-format off
inline constexpr UiEntry kUiPalette[] = {
    {kMenuBackground, 3, 3, 8},   {kBoxFill, 8, 10, 20},        {kBoxBorder, 22, 26, 42},
    {kHoverFill, 14, 18, 34},     {kHoverBorder, 40, 48, 63},   {kSelectedFill, 36, 10, 30},
    {kSelectedBorder, 63, 32, 52}, {kPlate, 2, 2, 6},           {kAccent, 63, 44, 14},
    {249, 0, 0, 0},               {250, 0, 0, 0},               {251, 0, 0, 0},
    {kCursorOutline, 0, 0, 0},    {kCursorFill, 63, 63, 63},    {kCursorShade, 40, 46, 60},
    {kText, 63, 63, 63},
};
// clang-format on

}  // namespace gallery
