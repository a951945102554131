/*
 * Checks how PcxObject's constructor sets up its palette and pixel buffers. With a normal capacity
 * it prints nothing, leaves the size at zero and makes both buffers. When RefusedBuffers makes
 * named allocations fail, or the capacity is negative, the matching pointers stay null. It then
 * prints one error line per missing buffer, palette first.
 */
#include "picture/pcx_object.h"

#include <gtest/gtest.h>

#include "unit/picture/test_files.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

TEST(PcxObject, StartsEmptyWithBuffersOfTheGivenCapacity) {
  CaptureStdout();
  PcxObject picture(307200);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(picture.Width, 0);
  EXPECT_EQ(picture.Height, 0);
  EXPECT_NE(picture.PCXPalette, nullptr);
  EXPECT_NE(picture.PCXData, nullptr);
  EXPECT_EQ(picture.Capacity(), 307200);
}

TEST(PcxObject, FailedAllocationsPrintInOrderAndLeaveNulls) {
  struct Case {
    std::set<std::string> refused;
    int32_t capacity;
    const char* output;
    bool palette, data;
  };
  const Case cases[] = {
      {{"PCXPalette", "PCXData"},
       64,
       "ERROR: Coludn't reserve (PCXPalette)...\nERROR: Coludn't reserve (PCXData)...\n",
       false,
       false},
      {{"PCXPalette"}, 64, "ERROR: Coludn't reserve (PCXPalette)...\n", false, true},
      {{"PCXData"}, 64, "ERROR: Coludn't reserve (PCXData)...\n", true, false},
      // A negative capacity is a buffer that cannot be had.
      {{}, -1, "ERROR: Coludn't reserve (PCXData)...\n", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    RefusedBuffers refuse(c.refused);
    CaptureStdout();
    {
      PcxObject picture(c.capacity);
      EXPECT_EQ(picture.PCXPalette != nullptr, c.palette);
      EXPECT_EQ(picture.PCXData != nullptr, c.data);
      // Capacity follows the pixel buffer alone: a refused palette still reports 64, while a
      // refused or impossible pixel buffer reports 0.
      EXPECT_EQ(picture.Capacity(), c.data ? c.capacity : 0);
      EXPECT_EQ(picture.Width, 0);
    }
    // Output is read only after the inner block closes, so anything printed while the object is
    // destroyed would also be compared.
    EXPECT_EQ(GetCapturedStdout(), c.output);
  }
}

}  // namespace
