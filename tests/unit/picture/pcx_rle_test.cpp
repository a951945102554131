/*
 * Drives DecodePcxRle directly on in-memory streams. Each case fills an 80-byte buffer with 0xEE,
 * decodes into it, and then checks three things: the reported end, the stored count, and that no
 * byte past the stored ones changed. A byte of 0xC0 or more is a run whose length is its low six
 * bits, repeating the next byte; any other byte is one pixel. Decoding stops at the pixel count or
 * the capacity, whichever comes first. The last two tests check where the stream is left:
 * untouched when nothing can be stored, and just past the final value byte otherwise.
 */
#include "picture/pcx_rle.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "unit/picture/test_files.h"

namespace {

// One decoding. body is the whole stream, end and stored are what the result must report, and
// stored also gives the exact bytes written.
struct RleCase {
  const char* name;
  Bytes body;
  int64_t pixelCount;
  int64_t capacity;
  RleEnd end;
  Bytes stored;
};

Bytes Repeat(uint8_t value, size_t count) { return Bytes(count, value); }

TEST(PcxRle, DecodesCodesAndKeepsWithinCountAndCapacity) {
  // In "run of zero", C0 has length 0, so its value 05 is consumed and dropped, then BF is a
  // literal 191. In "last run cut", FF asks for 63 pixels of 7 but only 4 are wanted.
  const RleCase cases[] = {
      {"run of one", {0xC1, 0x05}, 1, 80, RleEnd::Complete, {5}},
      {"run of zero stores nothing", {0xC0, 0x05, 0xBF}, 1, 80, RleEnd::Complete, {191}},
      {"largest literal", {0xBF}, 1, 80, RleEnd::Complete, {191}},
      {"longest run", {0xFF, 0x00}, 63, 80, RleEnd::Complete, Repeat(0, 63)},
      {"run carries on past a row", {0x01, 0xC3, 0x09, 0x02}, 5, 80, RleEnd::Complete, {1, 9, 9, 9, 2}},
      {"last run cut at the pixel count", {0xFF, 0x07}, 4, 80, RleEnd::Complete, Repeat(7, 4)},
      {"stream ends on a code", {0xC1, 0x05}, 3, 80, RleEnd::ReadFailed, {5}},
      {"stream ends on a value byte", {0x05, 0xC3}, 3, 80, RleEnd::ReadFailed, {5}},
      {"empty stream", {}, 1, 80, RleEnd::ReadFailed, {}},
      {"more pixels than capacity", {0xFF, 0x09}, 10, 4, RleEnd::BufferFull, Repeat(9, 4)},
      {"no capacity at all", {0x01}, 1, 0, RleEnd::BufferFull, {}},
      {"no pixels asked for", {0x01}, 0, 80, RleEnd::Complete, {}},
      {"negative pixel count", {0x01}, -5, 80, RleEnd::Complete, {}},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(std::string(c.body.begin(), c.body.end()));
    uint8_t buffer[80];
    std::memset(buffer, 0xEE, sizeof buffer);
    const RleResult result = DecodePcxRle(in, buffer, c.pixelCount, c.capacity);
    EXPECT_EQ(result.end, c.end);
    ASSERT_EQ(result.stored, static_cast<int64_t>(c.stored.size()));
    EXPECT_EQ(Bytes(buffer, buffer + c.stored.size()), c.stored);
    // Scanning to the end of the buffer catches any write beyond the stored count, including one
    // past the capacity.
    for (size_t i = c.stored.size(); i < sizeof buffer; ++i) {
      ASSERT_EQ(buffer[i], 0xEE) << "byte " << i << " written past what was stored";
    }
  }
}

// Zero pixels, zero capacity and a null buffer must each return before reading, so the stream
// stays at position 0 after all three calls.
TEST(PcxRle, NothingIsReadWhenNoPixelIsAskedForOrNothingFits) {
  std::istringstream in(std::string("\x01\x02", 2));
  uint8_t pixel = 0xEE;
  DecodePcxRle(in, &pixel, 0, 1);
  DecodePcxRle(in, &pixel, 1, 0);
  DecodePcxRle(in, nullptr, 1, 1);
  EXPECT_EQ(in.tellg(), 0);
  EXPECT_EQ(pixel, 0xEE);
}

TEST(PcxRle, StopsRightAfterTheLastCodeSoTheCallerCanReadOn) {
  // The cut run's value byte is consumed, the next code is not.
  std::istringstream in(std::string("\xFF\x07\x2A", 3));
  uint8_t buffer[4];
  EXPECT_EQ(DecodePcxRle(in, buffer, 4, 4).end, RleEnd::Complete);
  EXPECT_EQ(in.get(), 0x2A);
}

}  // namespace
