// The start's command line: --start with its value, --help, and the rest ignored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "start/start.h"

namespace {

// Owns the strings behind a main-style argv. pointers holds addresses inside strings, so argv()
// stays usable only while this object lives, and a copy would still point at the original's
// strings.
struct Argv {
  explicit Argv(std::vector<std::string> arguments) : strings(std::move(arguments)) {
    // The program name goes first so the tested arguments begin at index 1, as in a real argv.
    strings.insert(strings.begin(), "vunt");
    for (std::string& s : strings) pointers.push_back(s.data());
  }
  int argc() const { return static_cast<int>(pointers.size()); }
  char** argv() { return pointers.data(); }
  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

TEST(StartArguments, StartTakesItsValueHelpIsToldAndTheRestIsIgnored) {
  struct Case {
    std::vector<std::string> arguments;
    const char* start;  // null: none
    bool withoutValue, help;
    std::vector<std::string> ignored;
  };
  // --start takes the next argument whatever it is, so "--start --help" sets start to "--help" and
  // leaves help false. A later --start replaces an earlier one. A trailing --start with nothing
  // after it clears start and sets startWithoutValue. Look-alikes such as "--starts" or "start" go
  // to ignored in their order.
  const Case cases[] = {
      {{}, nullptr, false, false, {}},
      {{"--start", "12.5"}, "12.5", false, false, {}},
      {{"--start=3"}, "3", false, false, {}},
      {{"--start", "--help"}, "--help", false, false, {}},  // a value, not an option
      {{"--start=1", "--start", "2"}, "2", false, false, {}},
      {{"--start", "1", "--start"}, nullptr, true, false, {}},
      {{"--help"}, nullptr, false, true, {}},
      {{"-x", "--start", "4", "--help", "--starts", "start"}, "4", false, true, {"-x", "--starts", "start"}},
  };
  for (const Case& c : cases) {
    Argv argv(c.arguments);
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // start is compared through "(none)" so a null pointer and a text can be checked with one
    // equality.
    const vunt::StartArguments parsed = vunt::ParseStartArguments(argv.argc(), argv.argv());
    EXPECT_EQ(parsed.start ? std::string(parsed.start) : "(none)", c.start ? c.start : "(none)");
    EXPECT_EQ(parsed.startWithoutValue, c.withoutValue);
    EXPECT_EQ(parsed.help, c.help);
    EXPECT_EQ(parsed.ignored, c.ignored);
  }
}

// Unknown arguments are said in one note and do not stop the run; only a start
// time it cannot use does.
TEST(StartArguments, OnlyAStartTimeItCannotUseRefusesTheRun) {
  // PIM_START is cleared so the environment cannot add a start time of its own to these runs.
  unsetenv("PIM_START");
  struct Case {
    std::vector<std::string> arguments;
    bool run;
    const char* err;  // what standard error says, in full
  };
  const Case cases[] = {
      {{"--start", "2"}, true, ""},
      {{"--help"}, true, ""},
      {{"one", "--two"},
       true,
       "VUNT: ignoring \"one\", \"--two\" (only --start SECONDS and --help are read)\n"},
      {{"x", "--start", "0.5"}, true, "VUNT: ignoring \"x\" (only --start SECONDS and --help are read)\n"},
      {{"--start", "soon"},
       false,
       "VUNT: --start \"soon\" is not a time in seconds (0 or more, such as 12.5)\n"},
      {{"--start"}, false, "VUNT: --start needs a time in seconds, such as --start 12.5\n"},
  };
  for (const Case& c : cases) {
    Argv argv(c.arguments);
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    testing::internal::CaptureStderr();
    // The result says whether the run may go on; "VUNT" is the prefix on every message written to
    // standard error.
    const bool run = vunt::ReadStartTime(argv.argc(), argv.argv(), "VUNT");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(run, c.run);
  }
  // The cases set a start time, so it is put back to 0 for the tests that follow.
  vunt::SetStartTime(0);
}

}  // namespace
