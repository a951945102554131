/*
 * Expands a PCX run-length body into the caller's buffer, stopping at the pixel count or at the
 * buffer's end, whichever comes first.
 */
#include "picture/pcx_rle.h"

#include <algorithm>
#include <cstring>

RleResult DecodePcxRle(std::istream& in, uint8_t* destination, int64_t pixelCount, int64_t capacity) {
  if (destination == nullptr || capacity < 0) {
    capacity = 0;
  }
  if (pixelCount < 1) {
    return {RleEnd::Complete, 0};
  }
  const int64_t limit = std::min(pixelCount, capacity);
  int64_t i = 0;
  while (i < limit) {
    const int code = in.get();
    if (!in) {
      return {RleEnd::ReadFailed, i};
    }
    if (code >= 192) {
      const int value = in.get();
      if (!in) {
        return {RleEnd::ReadFailed, i};
      }
      // A run is cut to the room that is left: with limit 10 and i at 8, code 197 (a run of 5)
      // stores only 2 bytes.
      const int64_t run = std::min<int64_t>(code - 192, limit - i);
      std::memset(destination + i, value, static_cast<size_t>(run));
      i += run;
    } else {
      destination[i++] = static_cast<uint8_t>(code);
    }
  }
  return {limit < pixelCount ? RleEnd::BufferFull : RleEnd::Complete, i};
}
