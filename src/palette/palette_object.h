// The palette engine: all 256 colours as colour-register bytes, as RGB fractions
// and as hue / saturation / value, with conversions between the three forms and
// effects that write straight into the colour registers.
#pragma once
#include <cstdint>
#include <istream>

class PaletteObject {
 public:
  PaletteObject();
  virtual ~PaletteObject();
  PaletteObject(const PaletteObject&) = delete;
  PaletteObject& operator=(const PaletteObject&) = delete;

  // Whole-palette copies, 768 bytes (red, green, blue per entry).
  void SetPalette(const uint8_t* source);
  void GetPalette(uint8_t* destination) const;

  // Brings one form up to date from another, for all 256 entries.
  void PaletteToRgb();
  void RgbToPalette();
  void RgbToHsvAll();
  void HsvToRgbAll();

  // Single-colour conversions. HsvToRgb writes nothing for saturation 0 with a
  // defined hue and for a hue outside the six sectors.
  void RgbToHsv(double red, double green, double blue, double& hue, double& saturation,
                double& value) const;
  void HsvToRgb(double& red, double& green, double& blue, double hue, double saturation,
                double value) const;
  void RgbToBytes(double red, double green, double blue, uint8_t& red6, uint8_t& green6,
                  uint8_t& blue6) const;
  double MaxOf(double a, double b) const;
  double MinOf(double a, double b) const;

  // Colour effects: add a step to the stored HSV form (never wrapped or clamped),
  // then show each entry touched through clamped copies, into Red/Green/Blue and
  // the colour registers. Palette is left as it was.
  void ShiftHue(int32_t degrees);
  void ShiftHueRange(int32_t degrees, uint8_t first, uint8_t last);
  void ShiftSaturation(double step);
  void ShiftVariation(double step);
  void ShiftVariationWithOffset(double step, double offset);

  // Reads a 768-byte palette file (6-bit bytes, taken as they stand) into Palette.
  // True when all 768 bytes were read; otherwise Palette is left as it was.
  bool LoadPaletteFile(const char* fileName);
  // The same from an open binary stream.
  bool LoadPaletteFile(std::istream& in);
  // Writes the 256 entries of Palette, or of a caller's 768 bytes, to the registers.
  void ApplyPalette() const;
  void ApplyRawPalette(const uint8_t* source) const;

  // Each null when its allocation failed; operations that need a missing array do
  // nothing.
  uint8_t* Palette;
  double* Red;
  double* Green;
  double* Blue;
  double* Hue;
  double* Saturation;
  double* Variation;

 private:
  // Makes the stored change through `change` and then shows entries first..last.
  template <typename Change>
  void Show(int first, int last, double offset, Change change);
};

// The unit rules where register bytes and fractions meet.
double ByteToFraction(uint8_t byte);
uint8_t FractionToByte(double fraction);

// Exactly this hue marks a colour without one (a grey).
constexpr double kUndefinedHue = 360.0;
