#include "palette/palette_object.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include "memory/reserve.h"
#include "video/colour_registers.h"

namespace {

constexpr int kColours = 256;
constexpr int kPaletteBytes = 768;

// Just under 1, so that byte n maps to just under (n + 1) / 64 and no byte gives
// exactly 0 or 1.
constexpr double kByteBias = 0.9999999999;
constexpr double kSixtyFourth = 0.015625;
constexpr double kOneSixtieth = 0.016666666666666666;

double HoldToUnit(double x) {
  if (x < 0.0) return 0.0;
  if (x > 1.0) return 1.0;
  return x;
}

}  // namespace

double ByteToFraction(uint8_t byte) { return (static_cast<double>(byte) + kByteBias) * kSixtyFourth; }

// The integer part of fraction x 64, held to 0..63: a fraction of exactly 1.0
// (what a value held at 1 gives) would be 64 and a negative one (a hue between -60
// and 0 at high saturation) would wrap to a large byte, neither of which a 6-bit
// colour register can show; the brightest / darkest intensity is what was meant.
// NaN gives 0. Every byte 0..63 still survives a round trip with ByteToFraction.
uint8_t FractionToByte(double fraction) {
  const double scaled = fraction * 64.0;
  if (!(scaled >= 0.0)) return 0;
  if (scaled >= 63.0) return 63;
  return static_cast<uint8_t>(static_cast<int>(scaled));
}

PaletteObject::PaletteObject()
    : Palette(nullptr),
      Red(nullptr),
      Green(nullptr),
      Blue(nullptr),
      Hue(nullptr),
      Saturation(nullptr),
      Variation(nullptr) {
  Palette = ReserveBuffer<uint8_t>(kPaletteBytes, "Palette");
  Red = ReserveBuffer<double>(kColours, "Red");
  Green = ReserveBuffer<double>(kColours, "Green");
  Blue = ReserveBuffer<double>(kColours, "Blue");
  Hue = ReserveBuffer<double>(kColours, "Hue");
  Saturation = ReserveBuffer<double>(kColours, "Saturation");
  Variation = ReserveBuffer<double>(kColours, "Variation");
}

PaletteObject::~PaletteObject() {
  delete[] Palette;
  delete[] Red;
  delete[] Green;
  delete[] Blue;
  delete[] Hue;
  delete[] Saturation;
  delete[] Variation;
}

void PaletteObject::SetPalette(const uint8_t* source) {
  if (Palette == nullptr || source == nullptr) return;
  std::memcpy(Palette, source, kPaletteBytes);
}

void PaletteObject::GetPalette(uint8_t* destination) const {
  if (Palette == nullptr || destination == nullptr) return;
  std::memcpy(destination, Palette, kPaletteBytes);
}

void PaletteObject::PaletteToRgb() {
  if (!Palette || !Red || !Green || !Blue) return;
  for (int i = 0; i < kColours; ++i) {
    Red[i] = ByteToFraction(Palette[3 * i]);
    Green[i] = ByteToFraction(Palette[3 * i + 1]);
    Blue[i] = ByteToFraction(Palette[3 * i + 2]);
  }
}

void PaletteObject::RgbToPalette() {
  if (!Palette || !Red || !Green || !Blue) return;
  for (int i = 0; i < kColours; ++i) {
    RgbToBytes(Red[i], Green[i], Blue[i], Palette[3 * i], Palette[3 * i + 1], Palette[3 * i + 2]);
  }
}

void PaletteObject::RgbToHsvAll() {
  if (!Red || !Green || !Blue || !Hue || !Saturation || !Variation) return;
  for (int i = 0; i < kColours; ++i) {
    RgbToHsv(Red[i], Green[i], Blue[i], Hue[i], Saturation[i], Variation[i]);
  }
}

void PaletteObject::HsvToRgbAll() {
  if (!Red || !Green || !Blue || !Hue || !Saturation || !Variation) return;
  for (int i = 0; i < kColours; ++i) {
    HsvToRgb(Red[i], Green[i], Blue[i], Hue[i], Saturation[i], Variation[i]);
  }
}

double PaletteObject::MaxOf(double a, double b) const { return a > b ? a : b; }

double PaletteObject::MinOf(double a, double b) const { return a < b ? a : b; }

void PaletteObject::RgbToHsv(double red, double green, double blue, double& hue, double& saturation,
                             double& value) const {
  const double max = MaxOf(MaxOf(red, green), blue);
  const double min = MinOf(MinOf(red, green), blue);
  value = max;
  saturation = max != 0.0 ? (max - min) / max : 0.0;
  if (saturation == 0.0) {
    hue = kUndefinedHue;
    return;
  }
  const double delta = max - min;
  double h = 0.0;
  // In this order: red wins a tie, then green wins a tie with blue.
  if (red == max) {
    h = (green - blue) / delta;
  } else if (green == max) {
    h = (blue - red) / delta + 2.0;
  } else if (blue == max) {
    h = (red - green) / delta + 4.0;
  }
  h *= 60.0;
  if (h < 0.0) h += 360.0;
  hue = h;
}

void PaletteObject::HsvToRgb(double& red, double& green, double& blue, double hue, double saturation,
                             double value) const {
  if (saturation == 0.0) {
    // Only a true grey (undefined hue) is drawn as one; a colour whose saturation
    // was taken to 0 keeps what it showed.
    if (hue == kUndefinedHue) {
      red = green = blue = value;
    }
    return;
  }
  if (hue == kUndefinedHue) hue = 0.0;
  const double h = hue * kOneSixtieth;
  // Toward zero: a hue between -60 and 0 lands in sector 0 with a negative f.
  const double sector = std::trunc(h);
  if (!(sector >= 0.0 && sector <= 5.0)) return;  // also NaN
  const double f = h - sector;
  const double p = value * (1.0 - saturation);
  const double q = value * (1.0 - saturation * f);
  const double t = value * (1.0 - saturation * (1.0 - f));
  // clang-format off
  switch (static_cast<int>(sector)) {
    case 0: red = value; green = t;     blue = p;     break;
    case 1: red = q;     green = value; blue = p;     break;
    case 2: red = p;     green = value; blue = t;     break;
    case 3: red = p;     green = q;     blue = value; break;
    case 4: red = t;     green = p;     blue = value; break;
    default: red = value; green = p;    blue = q;     break;
  }
  // clang-format on
}

void PaletteObject::RgbToBytes(double red, double green, double blue, uint8_t& red6, uint8_t& green6,
                               uint8_t& blue6) const {
  red6 = FractionToByte(red);
  green6 = FractionToByte(green);
  blue6 = FractionToByte(blue);
}

template <typename Change>
void PaletteObject::Show(int first, int last, double offset, Change change) {
  if (!Red || !Green || !Blue || !Hue || !Saturation || !Variation) return;
  for (int i = first; i <= last; ++i) {
    change(i);
    // Copies only: the stored values keep their accumulated steps, so a value
    // taken below 0 and brought back stays dark until it is above 0 again.
    double h = Hue[i];
    if (h < 0.0) {
      h += 360.0;
    } else if (h > 360.0) {
      h -= 360.0;
    }
    const double s = HoldToUnit(Saturation[i]);
    const double v = HoldToUnit(Variation[i] + offset);
    HsvToRgb(Red[i], Green[i], Blue[i], h, s, v);
    uint8_t r, g, b;
    RgbToBytes(Red[i], Green[i], Blue[i], r, g, b);
    SetDacEntry(i, r, g, b);
  }
}

void PaletteObject::ShiftHue(int32_t degrees) {
  const double d = degrees;
  Show(0, kColours - 1, 0.0, [&](int i) { Hue[i] += d; });
}

void PaletteObject::ShiftHueRange(int32_t degrees, uint8_t first, uint8_t last) {
  const double d = degrees;
  Show(first, last, 0.0, [&](int i) { Hue[i] += d; });
}

void PaletteObject::ShiftSaturation(double step) {
  Show(0, kColours - 1, 0.0, [&](int i) { Saturation[i] += step; });
}

void PaletteObject::ShiftVariation(double step) {
  Show(0, kColours - 1, 0.0, [&](int i) { Variation[i] += step; });
}

void PaletteObject::ShiftVariationWithOffset(double step, double offset) {
  Show(0, kColours - 1, offset, [&](int i) { Variation[i] += step; });
}

bool PaletteObject::LoadPaletteFile(const char* fileName) {
  if (Palette == nullptr) return false;  // opens nothing
  std::ifstream in(fileName, std::ios::in | std::ios::binary);
  if (!in) return false;
  return LoadPaletteFile(in);
}

// All or nothing: the bytes go to Palette only once all 768 were read, so a short
// file never leaves a palette that is part new, part old.
bool PaletteObject::LoadPaletteFile(std::istream& in) {
  if (Palette == nullptr) return false;
  uint8_t bytes[kPaletteBytes];
  in.read(reinterpret_cast<char*>(bytes), kPaletteBytes);
  if (in.gcount() != kPaletteBytes) return false;
  std::memcpy(Palette, bytes, kPaletteBytes);
  return true;
}

void PaletteObject::ApplyPalette() const { ApplyRawPalette(Palette); }

void PaletteObject::ApplyRawPalette(const uint8_t* source) const {
  if (source == nullptr) return;
  for (int i = 0; i < kColours; ++i) {
    SetDacEntry(i, source[3 * i], source[3 * i + 1], source[3 * i + 2]);
  }
}
