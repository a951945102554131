// The palette file reader on arbitrary bytes, then the palette engine on what it
// read: the first 768 bytes are the file (taken as they stand, so bytes above 63
// arrive too); every further 9 bytes are one operation and a raw double argument
// (any bit pattern: NaN, infinities, huge values), so the conversions meet values
// far outside their ranges.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "palette/palette_object.h"
#include "pc/machine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pc::ResetMachine({.virtualTime = true});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PaletteObject palette;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size),
                        std::ios::in | std::ios::binary);
  if (!palette.LoadPaletteFile(in)) return 0;
  palette.PaletteToRgb();
  palette.RgbToHsvAll();
  palette.ApplyPalette();

  for (size_t at = 768; at + 9 <= size; at += 9) {
    double arg;
    std::memcpy(&arg, data + at + 1, sizeof arg);
    int32_t whole;
    std::memcpy(&whole, data + at + 1, sizeof whole);
    switch (data[at] % 9) {
      case 0: palette.ShiftHue(whole); break;
      case 1: palette.ShiftHueRange(whole, data[at + 5], data[at + 6]); break;
      case 2: palette.ShiftSaturation(arg); break;
      case 3: palette.ShiftVariation(arg); break;
      case 4: palette.ShiftVariationWithOffset(arg, -arg * 0.5); break;
      case 5: palette.HsvToRgbAll(); break;
      case 6: palette.RgbToPalette(); break;
      case 7: palette.Hue[data[at + 1]] = arg; break;  // stored values may be anything
      default: {
        double r = arg, g = arg, b = arg;
        palette.HsvToRgb(r, g, b, arg, arg * 0.25, 0.5);
        uint8_t r6, g6, b6;
        palette.RgbToBytes(r, g, b, r6, g6, b6);
        if (r6 > 63 || g6 > 63 || b6 > 63) __builtin_trap();
      }
    }
  }
  return 0;
}
