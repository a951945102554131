// A 256-colour picture: pixel bytes, 768-byte palette (6-bit entries), size.
#pragma once
#include <cstdint>
#include <istream>

class PcxObject {
 public:
  explicit PcxObject(int32_t capacity);
  ~PcxObject();
  PcxObject(const PcxObject&) = delete;
  PcxObject& operator=(const PcxObject&) = delete;

  // 0 when the whole picture and its palette were stored, -2 otherwise (see
  // pcx_object.cpp for what each failure leaves behind).
  int32_t LoadPcx(const char* fileName);
  // The same from an open binary stream (the file reader and the fuzzer use it).
  int32_t LoadPcx(std::istream& in);
  // Writes the 256 entries of PCXPalette to the colour registers.
  void ApplyPalette();
  // Copies length uncoded bytes of a file into PCXData: 0 when all of them were
  // read and stored, -2 when the file could not be opened, held fewer bytes or
  // length exceeds the capacity (what was read and fits is still stored).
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
