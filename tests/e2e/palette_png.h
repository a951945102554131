// Reads the palette PNGs the programs write (frame dumps, screenshots).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// A 640x480 8-bit palette PNG: colour numbers and the colour table (8-bit RGB).
// False when the file is missing or is not such a picture.
bool ReadPalettePng(const std::string& path, std::vector<uint8_t>* pixels, std::vector<uint8_t>* colours);

}  // namespace e2e
