#include "effects/texture_mapper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "unit/effects/noise.h"

namespace {

using effects_test::Noise;

// Texel (u, v) holds a value that tells column and row apart.
std::vector<uint8_t> Texture() { return Noise(0x7E57, 65536); }

struct Area {
  int32_t uStart, vStart, du, dv, eu, ev;
  int blocksAcross, blocksDown;
};

// The mapping written out per pixel with 64-bit arithmetic reduced modulo 2^32,
// and the combine done byte by byte with an explicit carry or borrow that stops at
// each 4-byte word.
void Reference(std::vector<uint8_t>& destination, size_t offset, int pitch,
               const std::vector<uint8_t>& texture, const Area& a, uint8_t code) {
  const int width = 8 * a.blocksAcross;
  for (int y = 0; y < 8 * a.blocksDown; ++y) {
    for (int x0 = 0; x0 < width; x0 += 4) {
      int carry = 0;
      for (int i = 0; i < 4; ++i) {
        const int x = x0 + i;
        const auto u = static_cast<uint32_t>(int64_t{a.uStart} + int64_t{x} * a.du + int64_t{y} * a.eu);
        const auto v = static_cast<uint32_t>(int64_t{a.vStart} + int64_t{x} * a.dv + int64_t{y} * a.ev);
        const int t = texture[((v >> 16) & 0xFF) * 256 + ((u >> 16) & 0xFF)];
        uint8_t& d = destination[offset + static_cast<size_t>(y) * pitch + x];
        int r = 0;
        switch (code) {
          case 0x89: r = t; break;
          case 0x01:
            r = d + t + carry;
            carry = r >> 8;
            break;
          case 0x29:
            r = d - t - carry;
            carry = r < 0 ? 1 : 0;
            break;
          case 0x09: r = d | t; break;
          case 0x21: r = d & t; break;
          case 0x31: r = d ^ t; break;
          default: r = d; break;
        }
        d = static_cast<uint8_t>(r);
      }
    }
  }
}

// Maps into a 320-byte-pitch buffer with a margin all round; the reference says
// what every byte must hold, margin included.
struct Mapped {
  static constexpr int kPitch = 360;
  static constexpr size_t kOffset = 5 * kPitch + 11;  // an unaligned top-left pixel
  std::vector<uint8_t> got, want;

  Mapped(const std::vector<uint8_t>& texture, const Area& a, uint8_t code, int order) {
    const size_t size = kOffset + static_cast<size_t>(8 * a.blocksDown + 5) * kPitch;
    got = want = Noise(0xD5, size);
    AffineMapArea(got.data() + kOffset, texture.data(), a.uStart, a.vStart, a.du, a.dv, a.eu, a.ev,
                  a.blocksAcross, a.blocksDown, kPitch, code, order);
    Reference(want, kOffset, kPitch, texture, a, code);
  }
};

const Area kAreas[] = {
    {0, 0, 65536, 0, 0, 65536, 2, 2},                                  // plain copy
    {0x123456, -0x345678, 47000, 31000, -31000, 47000, 40, 25},        // rotated, zoomed
    {-0x7FFFFFFF, 0x7FFF0000, -90000, 140000, -140000, -90000, 7, 9},  // negative, wrapping
    {0x7FFFF000, 0, 0x7FFFFFFF, INT32_MIN, 3, -5, 3, 4},               // extreme steps
    {0x0F0F0F0F, 0x70707070, -1, 1, 255, -65535, 41, 1},               // sub-texel steps
    // Every coordinate exactly on a texel edge, or one 65536th below one: a drift
    // of a single unit in either direction changes texels.
    {0, 0, -65536, 131072, 65536, -196608, 40, 25},
    {-1, -1, 65536, -131072, -65536, 196608, 40, 25},
};
const uint8_t kCodes[] = {0x89, 0x01, 0x09, 0x21, 0x29, 0x31};

TEST(AffineMapArea, EveryPixelGetsTheTexelOfTheFormulaInBothOrders) {
  const auto texture = Texture();
  for (const Area& a : kAreas) {
    for (uint8_t code : kCodes) {
      for (int order : {0, 1, -3}) {
        SCOPED_TRACE(testing::Message() << "area " << (&a - kAreas) << " code " << std::hex << int{code}
                                        << " order " << std::dec << order);
        Mapped run(texture, a, code, order);
        ASSERT_EQ(run.got, run.want);
      }
    }
  }
}

TEST(AffineMapArea, TileAndColumnOrderAgreeByteForByte) {
  const auto texture = Texture();
  for (const Area& a : kAreas) {
    EXPECT_EQ(Mapped(texture, a, 0x89, 0).got, Mapped(texture, a, 0x89, 1).got);
  }
}

// The first row of a 2 x 2 block area for a few steps, as texel columns (the
// texture's row 0 holds its column number).
TEST(AffineMapArea, StepsAlongARow) {
  std::vector<uint8_t> texture(65536);
  for (int i = 0; i < 65536; ++i) texture[i] = static_cast<uint8_t>(i);
  struct Case {
    const char* name;
    int32_t uStart, du;
    std::vector<uint8_t> columns;
  } cases[] = {
      {"one texel per pixel", 0, 65536, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"mirrored", 0, -65536, {0, 255, 254, 253, 252, 251, 250, 249}},
      {"2.5 texels per pixel", 0, 2 * 65536 + 32768, {0, 2, 5, 7, 10, 12, 15, 17}},
      {"half texels across the wrap", 255 * 65536 + 32768, 32768, {255, 0, 0, 1, 1, 2, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> area(16 * 16, 0xEE);
    AffineMapArea(area.data(), texture.data(), c.uStart, 0, c.du, 0, 0, 65536, 2, 2, 16, 0x89, 0);
    EXPECT_EQ(std::vector<uint8_t>(area.begin(), area.begin() + 8), c.columns);
  }
}

TEST(AffineMapArea, OneTexelPerPixelCopiesTheTopLeftCorner) {
  const auto texture = Texture();
  std::vector<uint8_t> area(16 * 16, 0);
  AffineMapArea(area.data(), texture.data(), 0, 0, 65536, 0, 0, 65536, 2, 2, 16, 0x89, 1);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(area[y * 16 + x], texture[y * 256 + x]) << x << "," << y;
  }
}

// Texels 80h 80h 00h 00h added to 80h 80h 00h 00h: the carries run right within
// the word and stop at its end.
TEST(AffineMapArea, AddAndSubtractCarryWithinAWordOnly) {
  std::vector<uint8_t> texture(65536, 0);
  const uint8_t texels[8] = {0x80, 0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80};
  std::copy(texels, texels + 8, texture.begin());
  struct Case {
    uint8_t code;
    uint8_t before[8], after[8];
  } cases[] = {
      {0x01,
       {0x80, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x80},
       {0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00}},
      {0x29,
       {0x00, 0x80, 0x00, 0x00, 0x00, 0x05, 0x07, 0x00},
       {0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x07, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.code});
    std::vector<uint8_t> area(8 * 8, 0x11);
    std::copy(c.before, c.before + 8, area.begin());
    AffineMapArea(area.data(), texture.data(), 0, 0, 65536, 0, 0, 0, 1, 1, 8, c.code, 0);
    EXPECT_EQ(std::vector<uint8_t>(area.begin(), area.begin() + 8),
              std::vector<uint8_t>(c.after, c.after + 8));
  }
}

TEST(AffineMapArea, UnknownCodesAndEmptyAreasDrawNothing) {
  const auto texture = Texture();
  const auto untouched = Noise(3, 64 * 64);
  struct Case {
    uint8_t code;
    int across, down;
  } cases[] = {{0x00, 2, 2}, {0x8B, 2, 2}, {0xFF, 2, 2}, {0x89, 0, 2}, {0x89, 2, 0}, {0x01, -1, 3}};
  for (const Case& c : cases) {
    auto area = untouched;
    AffineMapArea(area.data(), texture.data(), 0, 0, 65536, 0, 0, 65536, c.across, c.down, 64, c.code, 0);
    EXPECT_EQ(area, untouched) << int{c.code} << " " << c.across << "x" << c.down;
  }
}

TEST(AffineMapArea, ReadsTheTextureFromThePointerGiven) {
  const auto texture = Texture();
  std::vector<uint8_t> shifted(65536 + 3);
  std::copy(texture.begin(), texture.end(), shifted.begin() + 3);
  const Area a{0x10000, 0x20000, 30000, -50000, 50000, 30000, 4, 4};
  std::vector<uint8_t> fromAligned(32 * 32), fromShifted(32 * 32);
  AffineMapArea(fromAligned.data(), texture.data(), a.uStart, a.vStart, a.du, a.dv, a.eu, a.ev, 4, 4, 32,
                0x89, 0);
  AffineMapArea(fromShifted.data(), shifted.data() + 3, a.uStart, a.vStart, a.du, a.dv, a.eu, a.ev, 4, 4, 32,
                0x89, 0);
  EXPECT_EQ(fromAligned, fromShifted);
}

}  // namespace
