/*
 * Reads a 640 x 480, 8-bit palette PNG with libpng into colour numbers and a flat red, green, blue
 * table.
 */
#include "palette_png.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

namespace e2e {

bool ReadPalettePng(const std::string& path, std::vector<uint8_t>* pixels, std::vector<uint8_t>* colours) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a read error by jumping back here; the structures and the file are then
  // released and the result is false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
            png_get_image_width(png, info) == 640 && png_get_image_height(png, info) == 480;
  if (ok) {
    png_bytepp rows = png_get_rows(png, info);
    pixels->resize(640 * 480);
    // The identity transform keeps the palette indices, one byte per pixel, copied row by row.
    for (int y = 0; y < 480; ++y) std::copy(rows[y], rows[y] + 640, pixels->data() + y * 640);
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    colours->clear();
    // Three bytes per entry: a full 256-entry table gives 768.
    for (int i = 0; i < count; ++i) {
      colours->push_back(palette[i].red);
      colours->push_back(palette[i].green);
      colours->push_back(palette[i].blue);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}

}  // namespace e2e
