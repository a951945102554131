// The gallery's menu: a strip of labelled boxes under the view, each with a hit
// region that follows the cursor. Boxes are filled, framed with the additive line
// routine (the frame adds 1 to the fill colour) and labelled with the stroke font.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "input/hit_region.h"

namespace gallery {

constexpr int kMenuTop = 400;  // rows 400..479 of the 640 x 480 screen

struct Box {
  int left, top, right, bottom;  // inclusive
};

class Menu {
 public:
  // Boxes in two rows of five, in the order of the labels.
  explicit Menu(std::vector<std::string> labels);

  int Count() const { return static_cast<int>(labels_.size()); }

  // The whole strip: background and every box.
  void Draw(uint8_t* screen) const;
  void Select(int index, uint8_t* screen);
  // Tests the cursor point against every box, redraws the boxes whose hover state
  // changed and returns the box the left button went down in, or -1.
  int Track(int x, int y, uint8_t buttons, uint8_t* screen);

 private:
  void DrawBox(uint8_t* screen, int index) const;

  std::vector<std::string> labels_;
  std::vector<Box> boxes_;
  std::vector<HitRegion> regions_;
  int selected_ = -1;
  uint8_t lastButtons_ = 0;
};

// Fills a rectangle (inclusive bounds) of the 640-wide screen with one colour.
void FillRect(uint8_t* screen, const Box& box, uint8_t colour);
// A filled rectangle whose frame is its fill plus one, drawn additively.
void FramedRect(uint8_t* screen, const Box& box, uint8_t fill);

}  // namespace gallery
