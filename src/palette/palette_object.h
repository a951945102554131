/// @file
/// @brief The palette engine: all 256 colours as colour-register bytes, as RGB fractions
/// and as hue / saturation / value, with conversions between the three forms and
/// effects that write straight into the colour registers.
#pragma once
#include <cstdint>
#include <istream>

/// The 256 colours in three forms: register bytes (Palette), RGB fractions (Red,
/// Green, Blue) and hue / saturation / value (Hue, Saturation, Variation).
///
/// Units: register bytes are 6-bit intensities 0..63; fractions are 0..1, byte n
/// being (n + 0.9999999999) / 64; hue is in degrees 0 to below 360, exactly
/// kUndefinedHue for a grey; saturation and value are 0..1.
class PaletteObject {
 public:
  /// Reserves the seven arrays (768 bytes and six times 256 doubles), contents
  /// undefined until set. An array that cannot be had is reported as "ERROR:
  /// Coludn't reserve (<name>)..." on standard output and left null.
  PaletteObject();
  /// Frees the arrays; the colour registers keep what they show.
  virtual ~PaletteObject();
  PaletteObject(const PaletteObject&) = delete;
  PaletteObject& operator=(const PaletteObject&) = delete;

  /// @{
  /// Whole-palette copies into or out of Palette, 768 bytes (red, green, blue per
  /// entry, 6-bit values taken as they stand). A null pointer copies nothing.
  void SetPalette(const uint8_t* source);
  void GetPalette(uint8_t* destination) const;
  /// @}

  /// @{
  /// Brings one form up to date from another, for all 256 entries (nothing is
  /// written to the colour registers). Fractions become bytes by truncation, held to
  /// 0..63. Does nothing when an array it needs is missing.
  void PaletteToRgb();
  void RgbToPalette();
  void RgbToHsvAll();
  void HsvToRgbAll();
  /// @}

  /// One colour from RGB fractions to hue (degrees, kUndefinedHue when saturation is
  /// 0), saturation and value (0..1).
  void RgbToHsv(double red, double green, double blue, double& hue, double& saturation, double& value) const;
  /// One colour from hue, saturation and value to RGB fractions. Writes nothing for
  /// saturation 0 with a defined hue, nor for a hue outside 0 to below 360 (-60 to 0
  /// counts as the first sector; NaN is outside); kUndefinedHue counts as 0.
  void HsvToRgb(double& red, double& green, double& blue, double hue, double saturation, double value) const;
  /// One colour from RGB fractions to register bytes: int(fraction x 64), held to 0..63
  /// (NaN gives 0).
  void RgbToBytes(double red, double green, double blue, uint8_t& red6, uint8_t& green6,
                  uint8_t& blue6) const;
  /// The larger of two values (b when they are equal).
  double MaxOf(double a, double b) const;
  /// The smaller of two values (b when they are equal).
  double MinOf(double a, double b) const;

  /// @name Colour effects
  /// Each adds a step to the stored HSV form (never wrapped or clamped), then shows
  /// each entry touched through clamped copies, into Red/Green/Blue and the colour
  /// registers. Palette is left as it was.
  ///
  /// The shown copy of a hue is brought back by one turn only (below 0: + 360, above
  /// 360: - 360), so a program that turns hues for ever keeps the stored Hue values
  /// within -360..720 itself; a colour whose hue is past that keeps its last colour.
  /// Saturation and value are shown held to 0..1, so a fade may take the stored value
  /// below 0 and bring it back. A missing array makes these do nothing.
  /// @{

  /// Adds degrees to the hue of all 256 colours.
  void ShiftHue(int32_t degrees);
  /// Adds degrees to the hue of the colours first..last (inclusive; none when
  /// first > last).
  void ShiftHueRange(int32_t degrees, uint8_t first, uint8_t last);
  /// Adds step (a fraction, negative to grey out) to the saturation of all colours.
  void ShiftSaturation(double step);
  /// Adds step (a fraction: -1 turns every colour black, +1 back) to the value of
  /// all colours: a fade.
  void ShiftVariation(double step);
  /// As ShiftVariation, the colours shown with offset added to each value (the
  /// stored values take only the step).
  void ShiftVariationWithOffset(double step, double offset);
  /// @}

  /// Reads a 768-byte palette file (6-bit bytes, taken as they stand) into Palette.
  /// True when all 768 bytes were read; otherwise Palette is left as it was.
  bool LoadPaletteFile(const char* fileName);
  /// The same from an open binary stream.
  bool LoadPaletteFile(std::istream& in);
  /// @{
  /// Writes the 256 entries of Palette, or of a caller's 768 bytes, to the colour
  /// registers (6-bit values; the registers keep the low 6 bits). A null source
  /// (or a missing Palette) writes nothing.
  void ApplyPalette() const;
  void ApplyRawPalette(const uint8_t* source) const;
  /// @}

  /// @name The three forms
  /// Each null when its allocation failed; operations that need a missing array do
  /// nothing.
  /// @{

  uint8_t* Palette;    ///< 768 register bytes, red, green, blue per entry
  double* Red;         ///< 256 red fractions
  double* Green;       ///< 256 green fractions
  double* Blue;        ///< 256 blue fractions
  double* Hue;         ///< 256 hues in degrees (kUndefinedHue: none)
  double* Saturation;  ///< 256 saturations, 0..1 (may leave that range through the effects)
  double* Variation;   ///< 256 values (brightness), 0..1 (likewise)
                       /// @}

 private:
  /// Makes the stored change through `change` and then shows entries first..last.
  template <typename Change>
  void Show(int first, int last, double offset, Change change);
};

/// A register byte as a fraction: (byte + 0.9999999999) x 0.015625, just under
/// (byte + 1) / 64.
double ByteToFraction(uint8_t byte);
/// A fraction as a register byte: int(fraction x 64), held to 0..63; NaN gives 0.
uint8_t FractionToByte(double fraction);

/// Exactly this hue marks a colour without one (a grey).
constexpr double kUndefinedHue = 360.0;
