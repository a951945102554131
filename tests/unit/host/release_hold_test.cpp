/*
 * Tests ReleaseHold, which decides whether a key release may pass, given the time since the press
 * and how many pictures have been shown since. Per the table, two new pictures and 40 ms are
 * enough, 30 ms is not, and with fewer pictures the release waits until 500 ms after the press.
 */
#include "host/input/release_hold.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// One millisecond in nanoseconds.
constexpr pc::Nanoseconds kMs = 1'000'000;

// Pressed at 1 s with 10 pictures shown; may the release pass at (time, pictures)?
TEST(ReleaseHold, ATapIsHeldUntilTheProgramCanHaveSeenIt) {
  struct Case {
    const char* what;
    pc::Nanoseconds after;
    uint64_t picturesAfter;
    bool mayRelease;
  };
  const Case cases[] = {
      {"at once", 0, 0, false},
      {"a long hold, but the picture only shown that was drawn before the press", 300 * kMs, 1, false},
      {"two new pictures, but not yet the minimum hold", 30 * kMs, 2, false},
      {"the minimum hold and two new pictures", 40 * kMs, 2, true},
      {"a standing picture: the longest hold", 500 * kMs, 0, true},
      {"just short of the longest hold", 499 * kMs, 1, false},
  };
  for (const Case& c : cases) {
    ReleaseHold hold;
    hold.Pressed(1000 * kMs, 10);
    EXPECT_EQ(hold.MayRelease(1000 * kMs + c.after, 10 + c.picturesAfter), c.mayRelease) << c.what;
  }
}

TEST(ReleaseHold, ANewPressStartsTheHoldAgain) {
  ReleaseHold hold;
  hold.Pressed(0, 0);
  EXPECT_TRUE(hold.MayRelease(600 * kMs, 0));
  // The second press resets both counts: 6 pictures is only one new one, 7 is two, and 50 ms
  // exceeds the minimum hold.
  hold.Pressed(600 * kMs, 5);
  EXPECT_FALSE(hold.MayRelease(650 * kMs, 6));
  EXPECT_TRUE(hold.MayRelease(650 * kMs, 7));
}

}  // namespace
}  // namespace host
