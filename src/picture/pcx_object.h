/// @file
/// @brief A 256-colour picture: pixel bytes, 768-byte palette (6-bit entries), size.
#pragma once
#include <cstdint>
#include <istream>

/// A 256-colour picture read from a PCX file (version 5, 8 bits per pixel, one
/// plane, run-length coded, with the 768-byte palette at the end of the file).
class PcxObject {
 public:
  /// Reserves a pixel buffer of capacity bytes (640 x 480 = 307200 for a full
  /// screen) and the 768-byte palette, both uninitialised; the size fields are 0.
  /// A buffer that cannot be had (or a negative capacity) is reported as "ERROR:
  /// Coludn't reserve (<name>)..." on standard output and left null.
  explicit PcxObject(int32_t capacity);
  /// Frees both buffers.
  ~PcxObject();
  PcxObject(const PcxObject&) = delete;
  PcxObject& operator=(const PcxObject&) = delete;

  /// Reads a PCX file: the size from its 128-byte header, the pixels into PCXData,
  /// the palette (converted to 6-bit values) into PCXPalette.
  /// @return 0 when the whole picture and its palette were stored, -2 otherwise:
  /// the file is missing or shorter than its header (nothing changes), its body
  /// ends early (the pixels decoded so far stay), the picture is larger than the
  /// buffer (the top Capacity() bytes of it are stored, the palette is still read)
  /// or the palette is missing (PCXPalette is left as it was). Never writes past
  /// either buffer.
  int32_t LoadPcx(const char* fileName);
  /// The same from an open binary stream (the file reader and the fuzzer use it).
  int32_t LoadPcx(std::istream& in);
  /// Writes the 256 entries of PCXPalette to the colour registers (nothing when
  /// PCXPalette is missing).
  void ApplyPalette();
  /// Copies length uncoded bytes of a file into PCXData: 0 when all of them were
  /// read and stored, -2 when the file could not be opened, held fewer bytes or
  /// length exceeds the capacity (what was read and fits is still stored).
  int32_t LoadRaw(const char* fileName, int32_t length);

  /// The pixel buffer's size in bytes as constructed (0 when it could not be had).
  /// Readers never store past it.
  int32_t Capacity() const { return capacity_; }

  int32_t Width;        ///< pixels per row, from the header; 0 before a load
  int32_t Height;       ///< rows, from the header; 0 before a load
  int32_t PixelCount;   ///< Width x Height
  uint8_t* PCXData;     ///< pixels, one colour number each, rows top to bottom without gaps
  uint8_t* PCXPalette;  ///< 768 bytes, red, green, blue per entry, 6-bit values (0..63)

 private:
  int32_t capacity_ = 0;
};
