/*
 * Writes the 640x480 display as an RGB PNG with libpng's simplified API, looking each pixel's
 * colour number up in the colour table.
 */
#include <png.h>

#include <cstdio>
#include <vector>

#include "host/headless/headless_host.h"
#include "pc/display.h"
#include "pc/vga.h"

namespace host {

bool WriteScreenPng(const std::string& path, std::string* error) {
  pc::FlushWindow();
  const uint8_t* memory = pc::DisplayMemory();
  const uint8_t* table = pc::ColourTable();
  std::vector<uint8_t> rgb(640 * 480 * 3);
  for (int i = 0; i < 640 * 480; ++i)
    for (int c = 0; c < 3; ++c) {
      uint8_t v = table[memory[i] * 3 + c];
      // Widens a six-bit component to eight bits by repeating its top bits: 63 gives 252|3 = 255,
      // 32 gives 128|2 = 130.
      rgb[i * 3 + c] = static_cast<uint8_t>((v << 2) | (v >> 4));
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 640;
  image.height = 480;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 640 * 3, nullptr)) {
    *error = "cannot write " + path + ": " + image.message;
    return false;
  }
  return true;
}

}  // namespace host
