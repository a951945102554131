// The intro's picture, drawn in code for exactly the parts the intro shows, on black:
// a title band across the screen (the title over the panels, the sun to the right)
// and under it five panels, a sunrise in five steps that ends as the band's sun.
// A palette of four ramps that run from black to bright.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace assets {

inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 480;

// The parts of the picture that the intro shows, in the order it shows them
// (rows and columns inclusive).
struct PictureRect {
  int top, bottom, left, right;
};
inline constexpr PictureRect kTitleBand = {88, 183, 0, 639};
inline constexpr PictureRect kPanels[5] = {
    {184, 301, 0, 111},   {184, 301, 112, 169}, {184, 301, 170, 234},
    {184, 301, 235, 313}, {184, 301, 321, 400},
};

// Ramp r holds colours 64r .. 64r + 63, dark to bright; colour 0 is black.
inline constexpr int kRampLength = 64;

struct Picture {
  std::vector<uint8_t> pixels;         // kPictureWidth x kPictureHeight, row after row
  std::array<uint8_t, 768> palette{};  // 8-bit red, green, blue per colour
};

Picture PaintPicture();

}  // namespace assets
