// The PCX reader on arbitrary bytes. The first two bytes choose the pixel buffer's
// capacity (0..65535), the rest is the file. The buffer is allocated exactly, so
// the sanitizer sees any store past it. Also runs the run-length rule as the
// cursor reader uses it (1024 pixels into 1024 bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "picture/pcx_object.h"
#include "picture/pcx_rle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t capacity = data[0] | (data[1] << 8);
  const std::string file(reinterpret_cast<const char*>(data + 2), size - 2);

  PcxObject picture(capacity);
  std::istringstream in(file, std::ios::in | std::ios::binary);
  const int32_t result = picture.LoadPcx(in);
  if (result != 0 && result != -2) std::abort();
  if (result == 0) {
    // Success means the whole picture fitted and a 6-bit palette was stored.
    const int64_t pixels = static_cast<int64_t>(picture.Width) * picture.Height;
    if (pixels > capacity || pixels != picture.PixelCount) std::abort();
    for (int k = 0; k < 768; ++k) {
      if (picture.PCXPalette[k] > 63) std::abort();
    }
  }

  std::istringstream cursor(file, std::ios::in | std::ios::binary);
  cursor.seekg(128);
  uint8_t* image = new uint8_t[1024];
  const RleResult decoded = DecodePcxRle(cursor, image, 1024, 1024);
  if (decoded.stored < 0 || decoded.stored > 1024) std::abort();
  if (decoded.end == RleEnd::Complete && decoded.stored != 1024) std::abort();
  delete[] image;
  return 0;
}
