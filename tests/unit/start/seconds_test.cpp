// The one reading of a time in seconds, for --start and PIM_START and the
// recorder's --from and --to: plain decimal seconds, nothing strtod also takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "start/start.h"

namespace {

const struct {
  const char* text;
  bool read;
  double seconds;
} kCases[] = {
    {"0", true, 0},       {"12", true, 12},       {"12.5", true, 12.5},   {".5", true, 0.5},
    {"12.", true, 12},    {"007.25", true, 7.25}, {"86400", true, 86400}, {"", false, 0},
    {".", false, 0},      {"0x10", false, 0},     {"-0", false, 0},       {"+3", false, 0},
    {"1e-400", false, 0}, {"1e3", false, 0},      {"1E3", false, 0},      {"inf", false, 0},
    {"nan", false, 0},    {" 3", false, 0},       {"3 ", false, 0},       {"1.2.3", false, 0},
    {"1,5", false, 0},    {"soon", false, 0},     {"12s", false, 0},
};

TEST(DecimalSeconds, OnlyPlainDecimalSecondsAreRead) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    double seconds = -1;
    EXPECT_EQ(vunt::ParseDecimalSeconds(c.text, &seconds), c.read);
    if (c.read) {
      EXPECT_EQ(seconds, c.seconds);
    }
  }
  double seconds = -1;
  EXPECT_FALSE(vunt::ParseDecimalSeconds(nullptr, &seconds));
}

// --start and PIM_START take these texts (the recorder's test checks --from and --to).
TEST(DecimalSeconds, TheStartTimeIsReadSo) {
  for (const auto& c : kCases) {
    if (!*c.text) continue;  // an empty PIM_START means "from the start"
    SCOPED_TRACE(c.text);
    std::string start = "--start", value = c.text;
    char* argv[] = {start.data(), start.data(), value.data()};
    EXPECT_EQ(vunt::ReadStartTime(3, argv, "TEST"), c.read);
    setenv("PIM_START", c.text, 1);
    EXPECT_EQ(vunt::ReadStartTime(1, argv, "TEST"), c.read);
    unsetenv("PIM_START");
  }
  vunt::SetStartTime(0);  // as the other tests expect it
}

}  // namespace
