// The one PNG writer against libpng: a palette image comes out as the very bytes
// libpng's own writer makes (so the frame dumps did not change when it took over),
// and an RGB one reads back as written.
#include "host/draw/png_encode.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> LibpngPalettePng(const std::vector<uint8_t>& pixels, int width, int height,
                                      const std::vector<uint8_t>& palette) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), width, palette.data())) return {};
  std::vector<uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), width, palette.data()))
    return {};
  png.resize(size);
  return png;
}

TEST(PngEncode, PaletteImageIsLibpngsBytes) {
  // A screen's worth of varied pixels: more than one 8 KB IDAT piece once packed.
  constexpr int kWidth = 640, kHeight = 480;
  std::vector<uint8_t> pixels(kWidth * kHeight), palette(256 * 3);
  uint32_t noise = 12345;
  for (size_t i = 0; i < pixels.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    pixels[i] = static_cast<uint8_t>((i / 7) % 256 ^ (noise >> 29));
  }
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 37);
  const std::vector<uint8_t> ours = host::PalettePng(pixels.data(), kWidth, kHeight, kWidth, palette.data());
  const std::vector<uint8_t> theirs = LibpngPalettePng(pixels, kWidth, kHeight, palette);
  ASSERT_FALSE(theirs.empty());
  ASSERT_GT(ours.size(), 8192u + 1000u) << "the image should need more than one IDAT piece";
  EXPECT_EQ(ours, theirs);
}

TEST(PngEncode, RgbImageReadsBackAsWritten) {
  constexpr int kWidth = 9, kHeight = 5;
  std::vector<uint8_t> rgb(kWidth * kHeight * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 11);
  const std::vector<uint8_t> png = host::RgbPng(rgb.data(), kWidth, kHeight);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
  ASSERT_EQ(image.width, unsigned(kWidth));
  ASSERT_EQ(image.height, unsigned(kHeight));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> back(rgb.size());
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), kWidth * 3, nullptr)) << image.message;
  EXPECT_EQ(back, rgb);
}

}  // namespace
