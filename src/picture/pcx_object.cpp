#include "picture/pcx_object.h"

#include <algorithm>
#include <fstream>

#include "memory/reserve.h"
#include "picture/pcx_rle.h"
#include "video/colour_registers.h"

namespace {

constexpr int kHeaderBytes = 128;
constexpr int kPaletteBytes = 768;

}  // namespace

PcxObject::PcxObject(int32_t capacity)
    : Width(0), Height(0), PixelCount(0), PCXData(nullptr), PCXPalette(nullptr) {
  PCXPalette = ReserveBuffer<uint8_t>(kPaletteBytes, "PCXPalette");
  // A negative capacity is a buffer that cannot be had, not a huge one.
  if (capacity < 0) {
    ReportReservationFailure("PCXData");
  } else {
    PCXData = ReserveBuffer<uint8_t>(static_cast<size_t>(capacity), "PCXData");
  }
  capacity_ = PCXData != nullptr ? capacity : 0;
}

PcxObject::~PcxObject() {
  delete[] PCXPalette;
  delete[] PCXData;
}

int32_t PcxObject::LoadPcx(const char* fileName) {
  std::ifstream in(fileName, std::ios::in | std::ios::binary);
  if (!in) {
    return -2;  // nothing read, nothing changed
  }
  return LoadPcx(in);
}

// What a failure leaves behind:
// - header shorter than 128 bytes: nothing is changed (no size from unread bytes);
// - body read fails: the pixels decoded so far stay, Width/Height/PixelCount are
//   those of the header, PCXPalette is untouched;
// - picture larger than the pixel buffer: the first Capacity() pixels (the top
//   rows, since rows follow each other without gaps) are stored and the rest of the
//   body is skipped; the palette is still read, so what was stored shows in its
//   own colours, and the result is -2 because the picture is incomplete;
// - file shorter than the palette (or PCXPalette missing): PCXPalette is untouched.
int32_t PcxObject::LoadPcx(std::istream& in) {
  uint8_t header[kHeaderBytes];
  in.read(reinterpret_cast<char*>(header), kHeaderBytes);
  if (in.gcount() != kHeaderBytes) {
    return -2;
  }
  const int32_t xMax = header[8] | (header[9] << 8);
  const int32_t yMax = header[10] | (header[11] << 8);
  Width = xMax + 1;
  Height = yMax + 1;
  // Up to 65536 x 65536: the true count needs 64 bits. The field keeps the 32-bit
  // product as the format's users expect; the decoder works from the true count,
  // so a product that wraps to a small or negative number cannot pass for a small
  // picture.
  const int64_t pixels = static_cast<int64_t>(Width) * Height;
  PixelCount = static_cast<int32_t>(pixels);

  const RleResult body = DecodePcxRle(in, PCXData, pixels, capacity_);
  if (body.end == RleEnd::ReadFailed) {
    return -2;
  }

  if (PCXPalette == nullptr) {
    return -2;
  }
  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  if (!in || length < kPaletteBytes) {
    return -2;
  }
  in.seekg(length - kPaletteBytes, std::ios::beg);
  uint8_t palette[kPaletteBytes];
  in.read(reinterpret_cast<char*>(palette), kPaletteBytes);
  if (in.gcount() != kPaletteBytes) {
    return -2;
  }
  for (int i = 0; i < kPaletteBytes; ++i) {
    PCXPalette[i] = static_cast<uint8_t>(palette[i] >> 2);  // 8-bit file values to 6-bit
  }
  return body.end == RleEnd::Complete ? 0 : -2;
}

void PcxObject::ApplyPalette() {
  if (PCXPalette == nullptr) {
    return;
  }
  for (int i = 0; i < 256; ++i) {
    SetDacEntry(i, PCXPalette[3 * i], PCXPalette[3 * i + 1], PCXPalette[3 * i + 2]);
  }
}

int32_t PcxObject::LoadRaw(const char* fileName, int32_t length) {
  if (length <= 0) {
    return 0;
  }
  std::ifstream in(fileName, std::ios::in | std::ios::binary);
  if (!in) {
    return -2;
  }
  // read() stores only the bytes it really got, so a short file leaves the rest of
  // PCXData as it was; nothing past the buffer is ever asked for.
  const std::streamsize wanted = std::min(length, capacity_);
  if (wanted > 0) {
    in.read(reinterpret_cast<char*>(PCXData), wanted);
  }
  const bool complete = in.gcount() == wanted && wanted == length;
  return complete ? 0 : -2;
}
