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

}  // namespace
