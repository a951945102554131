#include <gtest/gtest.h>

#include "unit/effects/row_paths_check.h"

namespace {

TEST(RowPaths, EachGivesThePlainLoopsBytesAtEveryAlignmentStartAndLength) {
  for (const row_paths::Path& path : row_paths::Paths())
    EXPECT_EQ(row_paths::Mismatch(path), "") << path.name;
}

// The check itself sees a difference in the last byte of a row and a vector path
// that reads one byte too far.
TEST(RowPaths, TheCheckCatchesAnOffByOne) {
  const row_paths::Path shortRow{"short", [](row_paths::Buffers& p, int in, int at, int n, bool fast) {
                                   rows::BlendInPlacePlain(&p.a[in], &p.b[in], &p.out[at],
                                                           fast && n > 0 ? n - 1 : n);
                                 }};
  EXPECT_NE(row_paths::Mismatch(shortRow), "");
  const row_paths::Path shifted{"shifted", [](row_paths::Buffers& p, int in, int at, int n, bool fast) {
                                  rows::BlendInPlacePlain(&p.a[in + (fast && n >= 33)], &p.b[in], &p.out[at],
                                                          n);
                                }};
  EXPECT_NE(row_paths::Mismatch(shifted), "");
}

// The bytes themselves, worked out by hand for a few pixels: natively the vector
// path is the plain loop, so the check above alone would pass a wrong loop.
TEST(RowPaths, DoublingAndTheRadialLookupGiveTheirBytes) {
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "vector path" : "plain loop");
    const uint8_t in[3] = {1, 2, 3};
    std::vector<uint8_t> out(16, 0xEE);
    (fast ? rows::DoublePixels : rows::DoublePixelsPlain)(in, out.data(), 3, 8);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 1, 2, 2, 3, 3, 0xEE, 0xEE, 1, 1, 2, 2, 3, 3, 0xEE, 0xEE}));

    // u = 2 * angle + turn and v = depth + travel wrap at 256, and so does the sum.
    const uint8_t depth[3] = {0, 1, 255}, angle[3] = {0, 200, 130};
    uint8_t shade[256];
    for (int i = 0; i < 256; ++i) shade[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> texture(65536, 0);
    texture[5 * 256 + 10] = 40;   // u 10, v 5
    texture[6 * 256 + 154] = 50;  // u 410 - 256, v 6
    texture[4 * 256 + 14] = 60;   // u 270 - 256, v 260 - 256
    uint8_t looked[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    (fast ? rows::RadialLookup : rows::RadialLookupPlain)(depth, angle, shade, texture.data(), 10, 5, looked,
                                                          3);
    EXPECT_EQ(std::vector<uint8_t>(looked, looked + 4), (std::vector<uint8_t>{40, 51, 59, 0xEE}));
  }
}

}  // namespace
