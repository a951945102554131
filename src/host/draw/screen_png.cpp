/*
 * Turns what the display shows into PNG bytes: GraphicsScreenPng encodes display memory with its
 * colour table, TextScreenPng encodes the rendered text screen as RGB, and WriteScreenPng saves
 * the graphics picture to a file.
 */
#include "host/draw/screen_png.h"

#include <cerrno>
#include <cstring>

#include "host/draw/png_encode.h"
#include "host/draw/text_picture.h"
#include "os/safe_file.h"
#include "pc/display.h"
#include "pc/vga.h"

namespace host {

std::vector<uint8_t> GraphicsScreenPng() {
  pc::FlushWindow();
  uint8_t palette[256 * 3];
  pc::ColourTableRgb8(palette);
  // The row pitch equals the width, as display memory is read as one byte per pixel with no
  // padding between rows.
  return PalettePng(pc::DisplayMemory(), pc::kScreenWidth, pc::kScreenHeight, pc::kScreenWidth, palette);
}

std::vector<uint8_t> TextScreenPng(std::string* error) {
  const std::vector<uint8_t> rgb = TextPictureRgb(error);
  if (rgb.empty()) return {};
  std::vector<uint8_t> png = RgbPng(rgb.data(), kTextPictureWidth, kTextPictureHeight);
  // An empty picture already carries TextPictureRgb's reason in *error; only a failed encoding
  // needs one set here.
  if (png.empty()) *error = "cannot encode the picture";
  return png;
}

bool WriteScreenPng(const std::string& path, std::string* error) {
  const std::vector<uint8_t> png = GraphicsScreenPng();
  if (png.empty()) {
    *error = "cannot encode the picture for " + path;
    return false;
  }
  if (!os::WriteFileSafely(path.c_str(), png.data(), png.size())) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace host
