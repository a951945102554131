#include "host/draw/png_encode.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace host {
namespace {

constexpr size_t kIdatBytes = 8192;

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::vector<uint8_t>* out, const char type[4], const uint8_t* data, size_t size) {
  Put32(out, static_cast<uint32_t>(size));
  const size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  if (size) out->insert(out->end(), data, data + size);
  // The CRC covers the type and the data.
  Put32(out, static_cast<uint32_t>(crc32(0, out->data() + start, static_cast<uInt>(size + 4))));
}

// colourType 3: palette, 1 byte a pixel; 2: RGB, 3 bytes a pixel.
std::vector<uint8_t> Encode(const uint8_t* pixels, int width, int height, int stride, int colourType,
                            const uint8_t* palette) {
  const size_t rowBytes = static_cast<size_t>(width) * (colourType == 3 ? 1 : 3);
  std::vector<uint8_t> raw((rowBytes + 1) * height);
  for (int y = 0; y < height; ++y) {
    raw[y * (rowBytes + 1)] = 0;  // filter: none
    std::memcpy(&raw[y * (rowBytes + 1) + 1], pixels + static_cast<size_t>(y) * stride, rowBytes);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  // A screenshot is taken now and then: the default level's size is worth its time.
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t header[13];
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<uint8_t>(w >> (24 - 8 * i));
    header[4 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
  }
  header[8] = 8;  // bits per sample
  header[9] = static_cast<uint8_t>(colourType);
  header[10] = header[11] = header[12] = 0;  // deflate, adaptive filters, no interlace
  Chunk(&out, "IHDR", header, sizeof header);
  // The pixels are sRGB, as a screen shows them (rendering intent: perceptual).
  const uint8_t intent = 0;
  Chunk(&out, "sRGB", &intent, 1);
  if (colourType == 3) Chunk(&out, "PLTE", palette, 256 * 3);
  // In pieces of 8 KB, as libpng writes them: a palette image is then the same bytes
  // whichever of the two wrote it (the frame dumps of earlier builds included).
  for (size_t at = 0; at < packedSize; at += kIdatBytes)
    Chunk(&out, "IDAT", packed.data() + at, std::min<size_t>(kIdatBytes, packedSize - at));
  Chunk(&out, "IEND", nullptr, 0);
  return out;
}

}  // namespace

std::vector<uint8_t> PalettePng(const uint8_t* pixels, int width, int height, int stride,
                                const uint8_t* palette) {
  return Encode(pixels, width, height, stride, 3, palette);
}

std::vector<uint8_t> RgbPng(const uint8_t* rgb, int width, int height) {
  return Encode(rgb, width, height, width * 3, 2, nullptr);
}

}  // namespace host
