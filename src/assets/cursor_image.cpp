#include "assets/cursor_image.h"

#include "assets/formats/pcx.h"
#include "assets/gallery_colours.h"

namespace gallery_assets {
namespace {

// The arrow, tip at the top-left pixel (the hot spot): O outline, W fill, S shade.
// The cursor box shows 19 rows; the image is 32 x 32 like the cursor buffer.
// clang-format off
constexpr const char* kArrow[] = {
    "O",
    "OO",
    "OWO",
    "OWWO",
    "OWWWO",
    "OWWWWO",
    "OWWWWWO",
    "OWWWWWWO",
    "OWWWWWWWO",
    "OWWWWWWSSO",
    "OWWWWWSSSSO",
    "OWWWWSOOOOOO",
    "OWWOSSO",
    "OWO.OSSO",
    "OO..OSSO",
    "O....OSSO",
    ".....OSSO",
    "......OO",
};
// clang-format on

}  // namespace

std::vector<uint8_t> CursorPixels() {
  std::vector<uint8_t> pixels(32 * 32, 0);
  int row = 0;
  for (const char* line : kArrow) {
    for (int column = 0; line[column] != '\0'; ++column) {
      uint8_t colour = 0;
      switch (line[column]) {
        case 'O': colour = gallery::kCursorOutline; break;
        case 'W': colour = gallery::kCursorFill; break;
        case 'S': colour = gallery::kCursorShade; break;
        default: break;
      }
      pixels[row * 32 + column] = colour;
    }
    ++row;
  }
  return pixels;
}

// 8-bit file palette: the gallery's own entries, the rest black. The widening is
// pc::DacLevel8's rule, written out here: the generators (make_gallery_assets) run at
// build time and link no virtual PC.
std::vector<uint8_t> CursorPalette() {
  std::vector<uint8_t> palette(768, 0);
  auto eight = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
  for (const gallery::UiEntry& e : gallery::kUiPalette) {
    palette[3 * e.index] = eight(e.red);
    palette[3 * e.index + 1] = eight(e.green);
    palette[3 * e.index + 2] = eight(e.blue);
  }
  return palette;
}

std::vector<uint8_t> CursorPcx() { return formats::WritePcx(32, 32, CursorPixels(), CursorPalette()); }

}  // namespace gallery_assets
