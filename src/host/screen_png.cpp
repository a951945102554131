#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/screen_png.h"
#include "pc/display.h"
#include "pc/safe_file.h"
#include "pc/vga.h"

namespace host {

png_image ScreenPngImage(uint8_t (&colourMap)[256 * 3]) {
  // A palette image: the pixels keep their colour numbers and the colour table
  // travels with them, so tests can compare either.
  pc::FlushWindow();
  const uint8_t* table = pc::ColourTable();
  for (int i = 0; i < 256 * 3; ++i) colourMap[i] = static_cast<uint8_t>((table[i] << 2) | (table[i] >> 4));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = pc::kScreenWidth;
  image.height = pc::kScreenHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  return image;
}

bool WriteScreenPng(const std::string& path, std::string* error) {
  uint8_t colourMap[256 * 3];
  png_image image = ScreenPngImage(colourMap);
  // Written aside and renamed into place: a failed write leaves no partial image.
  pc::SafeFile file;
  if (!file.Open(path.c_str())) {
    *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!png_image_write_to_stdio(&image, file.File(), 0, pc::DisplayMemory(), pc::kScreenWidth, colourMap)) {
    *error = "cannot write " + path + ": " + image.message;
    return false;
  }
  if (!file.Commit()) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace host
