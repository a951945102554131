// The gallery's 32x32 arrow cursor, drawn in the gallery's interface colours.
#pragma once
#include <cstdint>
#include <vector>

namespace gallery_assets {

std::vector<uint8_t> CursorPixels();
std::vector<uint8_t> CursorPalette();  // 8-bit red, green, blue per colour
std::vector<uint8_t> CursorPcx();      // the "CURSOR.PCX" file

}  // namespace gallery_assets
