// make_icons PICTURE OUTDIR: the program's icon drawn from its picture, a square
// around the title and the five panels below it (the left 404 columns), as
// OUTDIR/vunt-<size>.png at 48, 128 and 256 pixels (each pixel the average of the
// picture pixels it covers).
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/vga.h"
#include "picture/pcx_object.h"

namespace {

constexpr int kCropX = 0, kCropY = 0, kCropSize = 404;
constexpr int kSizes[] = {48, 128, 256};

// Area average: output pixel (x, y) covers the crop's square [x*s, (x+1)*s) in
// both directions, s = kCropSize / size, with partly covered pixels weighted.
std::vector<uint8_t> Scale(const PcxObject& picture, int size) {
  std::vector<uint8_t> rgba(size_t(size) * size * 4);
  const double step = double(kCropSize) / size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      double sum[3] = {0, 0, 0}, weight = 0;
      const double x0 = x * step, x1 = x0 + step, y0 = y * step, y1 = y0 + step;
      for (int sy = int(y0); sy < y1 && sy < kCropSize; ++sy)
        for (int sx = int(x0); sx < x1 && sx < kCropSize; ++sx) {
          const double wx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
          const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
          const double w = wx * wy;
          const uint8_t index = picture.PCXData[(kCropY + sy) * picture.Width + kCropX + sx];
          for (int c = 0; c < 3; ++c) sum[c] += w * pc::DacLevel8(picture.PCXPalette[index * 3 + c]);
          weight += w;
        }
      uint8_t* out = &rgba[(size_t(y) * size + x) * 4];
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(sum[c] / weight + 0.5);
      out[3] = 255;
    }
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icons PICTURE OUTDIR\n");
    return 2;
  }
  PcxObject picture(640 * 480);
  if (picture.LoadPcx(argv[1]) != 0 || picture.Width != 640 || picture.Height != 480) {
    std::fprintf(stderr, "make_icons: cannot use the picture %s (a 640x480 256-colour PCX)\n", argv[1]);
    return 1;
  }
  for (int size : kSizes) {
    const std::vector<uint8_t> rgba = Scale(picture, size);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    const std::string path = std::string(argv[2]) + "/vunt-" + std::to_string(size) + ".png";
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
      std::fprintf(stderr, "make_icons: cannot write %s: %s\n", path.c_str(), image.message);
      return 1;
    }
  }
  return 0;
}
