/*
 * Checks that MemObject allocates a zero-filled block of the requested size, and that a refused
 * "MEMData" reservation prints an error, keeps Size and leaves MEMData null.
 */
#include "memory/mem_object.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "unit/memory/refused_buffers.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

TEST(MemObject, BlockIsZeroEverywhereAndSizeIsKept) {
  // From a large block down to one byte, each checked byte by byte.
  for (uint32_t size : {307200u, 7u, 1u}) {
    MemObject block(size);
    EXPECT_EQ(block.Size, size);
    ASSERT_NE(block.MEMData, nullptr);
    EXPECT_TRUE(std::all_of(block.MEMData, block.MEMData + size, [](uint8_t b) { return b == 0; }))
        << "size " << size;
  }
}

TEST(MemObject, FailedAllocationPrintsMessageKeepsSizeAndLeavesNull) {
  RefusedBuffers refuse({"MEMData"});
  CaptureStdout();
  {
    MemObject block(307200);
    EXPECT_EQ(block.Size, 307200u);
    EXPECT_EQ(block.MEMData, nullptr);
  }  // destroying it with a null block releases nothing
  EXPECT_EQ(GetCapturedStdout(), "ERROR: Coludn't reserve (MEMData)...\n");
}

}  // namespace
