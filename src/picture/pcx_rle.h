// The run-length rule of 256-colour PCX bodies, shared by the picture reader and
// the mouse cursor reader.
//
// One code byte at a time: 0..191 is one pixel of that value; 192..255 is a run,
// the next byte repeated (code - 192) times (192 itself: a run of 0, its value
// byte is read and nothing is stored).
#pragma once
#include <cstdint>
#include <istream>

enum class RleEnd {
  Complete,    // pixelCount pixels were decoded and stored
  ReadFailed,  // the stream failed on a code or value byte (short or damaged body)
  BufferFull,  // pixelCount exceeds capacity: the first capacity pixels were stored
};

struct RleResult {
  RleEnd end;
  int64_t stored;  // pixels stored from destination[0] on
};

// Decodes pixelCount pixels from in into destination, which holds capacity bytes.
// Never stores past min(pixelCount, capacity): a last run that would pass
// pixelCount is cut there, and decoding stops once the buffer is full (the rest of
// the body is left unread). A pixelCount below 1 decodes nothing. A null
// destination counts as capacity 0. Each byte is read with get() and followed by a
// test of the stream state.
RleResult DecodePcxRle(std::istream& in, uint8_t* destination, int64_t pixelCount, int64_t capacity);
