// A 256-colour picture: pixel bytes, 768-byte palette (6-bit entries), size.
#pragma once
#include <cstdint>

class PcxObject {
 public:
  explicit PcxObject(int32_t capacity);
  ~PcxObject();
  PcxObject(const PcxObject&) = delete;
  PcxObject& operator=(const PcxObject&) = delete;

  // 0 when the picture was read, -2 when it could not be (see pcx_object.cpp).
  int32_t LoadPcx(const char* fileName);
  // Writes the 256 entries of PCXPalette to the colour registers.
  void ApplyPalette();
  // Copies length uncoded bytes of a file into PCXData; 0.
  int32_t LoadRaw(const char* fileName, int32_t length);

  // The pixel buffer's size in bytes as constructed (0 when it could not be had).
  // Readers never store past it.
  int32_t Capacity() const { return capacity_; }

  int32_t Width;
  int32_t Height;
  int32_t PixelCount;
  uint8_t* PCXData;
  uint8_t* PCXPalette;

 private:
  int32_t capacity_ = 0;
};
