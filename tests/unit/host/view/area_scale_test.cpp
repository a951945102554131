/*
 * Runs the shared fast-versus-plain area scaling check; an empty string means every case matched.
 */
#include <gtest/gtest.h>

#include "unit/host/view/area_check.h"

namespace {

TEST(AreaScale, FastPathMatchesThePlainOneByteForByte) { EXPECT_EQ(AreaScaleMismatch(), ""); }

}  // namespace
