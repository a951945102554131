/*
 * Lays out a grid of equal boxes centred under kMenuTop, each paired with a HitRegion of the same
 * bounds. Draw paints the whole strip, while Select and Track repaint only boxes whose selected or
 * hover state changed. DrawBox picks the fill in the order selected, hovered, plain.
 */
#include "app/gallery/menu.h"

#include <cstring>

#include "app/gallery/font.h"
#include "assets/gallery_colours.h"
#include "effects/lines.h"
#include "video/vesa_display.h"

namespace gallery {
namespace {

constexpr int kColumns = 5;
constexpr int kBoxWidth = 120;
constexpr int kBoxHeight = 32;
constexpr int kGap = 6;
constexpr int kLabelScale = 2;

}  // namespace

void FillRect(uint8_t* screen, const Box& box, uint8_t colour) {
  // Bounds are inclusive, so each row gets right - left + 1 bytes.
  for (int y = box.top; y <= box.bottom; ++y)
    std::memset(screen + y * kScreenWidth + box.left, colour, static_cast<size_t>(box.right - box.left + 1));
}

void FramedRect(uint8_t* screen, const Box& box, uint8_t fill) {
  FillRect(screen, box, fill);
  AddLine640(box.left, box.top, box.right, box.top, 1, screen);
  AddLine640(box.left, box.bottom, box.right, box.bottom, 1, screen);
  // Side lines skip the top and bottom rows so corners are added once and stay at fill + 1, not
  // fill + 2.
  AddLine640(box.left, box.top + 1, box.left, box.bottom - 1, 1, screen);
  AddLine640(box.right, box.top + 1, box.right, box.bottom - 1, 1, screen);
}

Menu::Menu(std::vector<std::string> labels) : labels_(std::move(labels)) {
  // Five 120-pixel boxes with 6-pixel gaps span 624 pixels, so left0 = (640 - 624) / 2 = 8.
  const int left0 = (kScreenWidth - (kColumns * kBoxWidth + (kColumns - 1) * kGap)) / 2;
  for (int i = 0; i < Count(); ++i) {
    const int column = i % kColumns, row = i / kColumns;
    Box box;
    box.left = left0 + column * (kBoxWidth + kGap);
    // Row 0 starts at 406 and row 1 at 444, ending at 475 inside the 480-row screen.
    box.top = kMenuTop + kGap + row * (kBoxHeight + kGap);
    box.right = box.left + kBoxWidth - 1;
    box.bottom = box.top + kBoxHeight - 1;
    boxes_.push_back(box);
    HitRegion region;
    region.SetRegion(box.left, box.top, box.right, box.bottom);
    regions_.push_back(region);
  }
}

void Menu::Draw(uint8_t* screen) const {
  FillRect(screen, {0, kMenuTop, 639, 479}, kMenuBackground);
  // Adding the difference to the background turns the top line into exactly kAccent.
  AddLine640(0, kMenuTop, 639, kMenuTop, kAccent - kMenuBackground, screen);
  for (int i = 0; i < Count(); ++i) DrawBox(screen, i);
}

void Menu::DrawBox(uint8_t* screen, int index) const {
  const Box& box = boxes_[index];
  const uint8_t fill = index == selected_ ? kSelectedFill : regions_[index].Inside ? kHoverFill : kBoxFill;
  FramedRect(screen, box, fill);
  const std::string& label = labels_[index];
  // "LINES" at scale 2 is 57 pixels wide, giving a 31-pixel left inset; a 13-pixel height gives 9
  // from the top.
  const int x = box.left + (kBoxWidth - TextWidth(label, kLabelScale)) / 2;
  const int y = box.top + (kBoxHeight - TextHeight(kLabelScale)) / 2;
  DrawText(screen, x, y, label, kLabelScale);
}

void Menu::Select(int index, uint8_t* screen) {
  const int old = selected_;
  selected_ = index;
  // Out-of-range indices such as -1 are skipped, so Select(-1) just clears the old highlight.
  if (old >= 0 && old < Count()) DrawBox(screen, old);
  if (index >= 0 && index < Count()) DrawBox(screen, index);
}

int Menu::Track(int x, int y, uint8_t buttons, uint8_t* screen) {
  // Only an up-to-down change of bit 0 counts, so a held button clicks once.
  const bool pressed = (buttons & 1) && !(lastButtons_ & 1);
  lastButtons_ = buttons;
  int clicked = -1;
  for (int i = 0; i < Count(); ++i) {
    HitRegion& region = regions_[i];
    region.TestPoint(x, y);
    if (region.Inside != region.WasInside) DrawBox(screen, i);
    if (pressed && region.Inside) clicked = i;
  }
  return clicked;
}

}  // namespace gallery
