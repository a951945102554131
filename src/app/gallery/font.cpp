/*
 * Draws text as straight strokes: each supported character maps to a string of four-digit stroke
 * groups on a small grid, and DrawText turns every group into one or two additive lines scaled
 * from the pen position. The pen moves kAdvance grid units per character, and TextWidth uses the
 * same advance, so measured width and drawn text agree when centring labels.
 */
#include "app/gallery/font.h"

#include <cctype>
#include <cstring>

#include "effects/lines.h"

namespace gallery {
namespace {

// Glyphs are 4 units wide, so each character leaves a 2-unit gap before the next.
constexpr int kAdvance = 6;  // grid units from one glyph to the next

// Strokes as groups of four digits "x1 y1 x2 y2" on the 4 x 6 grid, y down.
const char* Glyph(char c) {
  // The cast to unsigned char keeps toupper defined for negative char values.
  switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'A': return "0602 0220 2042 4246 0444";
    case 'B': return "0006 0030 3041 4142 4233 0333 3344 4445 4536 3606";
    case 'C': return "4010 1001 0105 0516 1646";
    case 'D': return "0006 0030 3041 4145 4536 3606";
    case 'E': return "0006 0040 0333 0646";
    case 'F': return "0006 0040 0333";
    case 'G': return "4010 1001 0105 0516 1646 4643 4323";
    case 'H': return "0006 4046 0343";
    case 'I': return "1030 2026 1636";
    case 'J': return "4045 4536 3616 1605";
    case 'K': return "0006 0340 0346";
    case 'L': return "0006 0646";
    case 'M': return "0600 0022 2240 4046";
    case 'N': return "0600 0046 4640";
    case 'O': return "1030 3041 4145 4536 3616 1605 0501 0110";
    case 'P': return "0600 0030 3041 4142 4233 3303";
    case 'Q': return "1030 3041 4145 4536 3616 1605 0501 0110 2446";
    case 'R': return "0600 0030 3041 4142 4233 3303 2346";
    case 'S': return "4010 1001 0102 0213 1333 3344 4445 4536 3606";
    case 'T': return "0040 2026";
    case 'U': return "0005 0516 1636 3645 4540";
    case 'V': return "0026 2640";
    case 'W': return "0016 1623 2336 3640";
    case 'X': return "0046 4006";
    case 'Y': return "0023 4023 2326";
    case 'Z': return "0040 4006 0646";
    case '0': return "1030 3041 4145 4536 3616 1605 0501 0110 4105";
    case '1': return "1120 2026 1636";
    case '2': return "0110 1030 3041 4142 4206 0646";
    case '3': return "0030 3041 4142 4233 1333 3344 4445 4536 3606";
    case '4': return "3004 0444 3036";
    case '5': return "4000 0003 0333 3344 4445 4536 3606";
    case '6': return "3010 1001 0105 0516 1636 3645 4544 4433 3303";
    case '7': return "0040 4016";
    case '8': return "1030 3041 4142 4233 3313 1302 0201 0110 3344 4445 4536 3616 1605 0504 0413";
    case '9': return "4313 1302 0201 0110 1030 3041 4145 4536 3606";
    case '-': return "1333";
    case '+': return "1333 2224";
    case '.': return "2526";
    case ',': return "2527";
    case ':': return "2122 2425";
    case '/': return "0640";
    case '(': return "3010 1005 0536";
    case ')': return "1030 3035 3516";
    case '=': return "0242 0444";
    // An empty stroke string makes DrawText's stroke loop run zero times while the pen still
    // advances.
    default: return "";
  }
}

}  // namespace

int TextWidth(std::string_view text, int scale) {
  if (text.empty()) return 0;
  // The last glyph's trailing 2-unit gap is dropped, and 1 is added because the right edge at 4 *
  // scale is an inclusive pixel; "AB" at scale 2 gives (12 - 2) * 2 + 1 = 21.
  return (static_cast<int>(text.size()) * kAdvance - 2) * scale + 1;
}

void DrawText(uint8_t* screen, int x, int y, std::string_view text, int scale, bool bold) {
  for (char c : text) {
    const char* strokes = Glyph(c);
    // Groups are four digits plus a separating space, hence the step of 5 and the test that four
    // characters remain.
    for (size_t i = 0; i + 4 <= std::strlen(strokes); i += 5) {
      // Each digit minus '0' is a grid coordinate; the comma's group "2527" reaches row 7, one
      // unit below TextHeight.
      const int x1 = x + (strokes[i] - '0') * scale, y1 = y + (strokes[i + 1] - '0') * scale;
      const int x2 = x + (strokes[i + 2] - '0') * scale, y2 = y + (strokes[i + 3] - '0') * scale;
      AddLine640(x1, y1, x2, y2, 255, screen);
      // The bold copy is the same stroke shifted one pixel right, also set to 255.
      if (bold) AddLine640(x1 + 1, y1, x2 + 1, y2, 255, screen);
    }
    x += kAdvance * scale;
  }
}

}  // namespace gallery
