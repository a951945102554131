// Shared set-up of the palette tests: a fresh machine, and palettes brought in the
// way the intro does it (bytes, then RGB, then HSV).
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "palette/palette_object.h"
#include "pc/machine.h"
#include "pc/vga.h"

using Rgb6 = std::array<uint8_t, 3>;
using PaletteBytes = std::vector<uint8_t>;

inline void BringIn(PaletteObject& palette, const PaletteBytes& bytes) {
  palette.SetPalette(bytes.data());
  palette.PaletteToRgb();
  palette.RgbToHsvAll();
}

inline PaletteBytes Uniform(Rgb6 colour) {
  PaletteBytes bytes(768);
  for (int i = 0; i < 256; ++i) {
    bytes[3 * i] = colour[0];
    bytes[3 * i + 1] = colour[1];
    bytes[3 * i + 2] = colour[2];
  }
  return bytes;
}

inline void SetEntry(PaletteBytes& bytes, int i, Rgb6 colour) {
  bytes[3 * i] = colour[0];
  bytes[3 * i + 1] = colour[1];
  bytes[3 * i + 2] = colour[2];
}

// Every entry a different mix of 6-bit components, greys and pure colours among them.
inline PaletteBytes Varied() {
  PaletteBytes bytes(768);
  for (int i = 0; i < 256; ++i) {
    SetEntry(bytes, i,
             {static_cast<uint8_t>((i * 37) % 64), static_cast<uint8_t>((i * 11 + 5) % 64),
              static_cast<uint8_t>((i * 53 + 17) % 64)});
  }
  SetEntry(bytes, 0, {0, 0, 0});
  SetEntry(bytes, 1, {63, 63, 63});
  SetEntry(bytes, 2, {63, 0, 0});
  SetEntry(bytes, 3, {20, 20, 20});
  SetEntry(bytes, 4, {0, 63, 63});
  return bytes;
}

inline Rgb6 Register(int i) {
  const uint8_t* table = pc::ColourTable();
  return {table[3 * i], table[3 * i + 1], table[3 * i + 2]};
}

inline PaletteBytes Registers() { return PaletteBytes(pc::ColourTable(), pc::ColourTable() + 768); }

class Palette : public ::testing::Test {
 protected:
  void SetUp() override { pc::ResetMachine({.virtualTime = true}); }
  PaletteObject palette;
};
