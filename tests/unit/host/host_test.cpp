/*
 * Tests of the host side: the input script parser (time order, key forms, the limits of its
 * millisecond times), the headless host delivering a scripted key to the BIOS, choosing a host
 * through PIM_HOST, and converting an indexed frame with a six-bit colour table into ARGB by both
 * the plain loop and the AVX2 path. Tests that set environment variables, install a host or change
 * machine options undo that before they end.
 */
#include <gtest/gtest.h>

#include <random>

#include <vector>

#include "host/choice/host_choice.h"
#include "host/draw/frame_convert.h"
#include "host/headless/headless_host.h"
#include "host/sdl/sdl_host.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/interrupts.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

TEST(InputScript, ParsesKeysAndPointerInTimeOrder) {
  std::vector<host::ScriptEvent> events;
  std::string error;
  // The entries are given out of time order and come back sorted, so the 900 ms entry lands last;
  // each time in milliseconds becomes nanoseconds, 100 giving 100'000'000.
  ASSERT_TRUE(host::ParseInputScript("900:key=up;100:down=a;200:mouse=10,20,1;300:up=s1E", &events, &error))
      << error;
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].at, 100'000'000);
  EXPECT_EQ(events[0].kind, host::ScriptEvent::kDown);
  EXPECT_EQ(events[0].scan, 0x1E);
  EXPECT_EQ(events[1].kind, host::ScriptEvent::kMouse);
  EXPECT_EQ(events[1].x, 10);
  EXPECT_EQ(events[1].buttons, 1);
  // The 300 ms "up=s1E" entry names its scan code in hex and yields the same 0x1E as the key a.
  EXPECT_EQ(events[2].scan, 0x1E);
  EXPECT_EQ(events[3].kind, host::ScriptEvent::kPress);
  EXPECT_EQ(events[3].scan, 0x48);
  EXPECT_TRUE(events[3].extended);
}

TEST(InputScript, RejectsWhatItCannotRead) {
  // Times beyond what the clock holds in nanoseconds, and beyond what strtoll reads.
  for (const char* bad : {"esc", "100:key=nokey", "x:key=esc", "100:jump=esc", "100:mouse=1,2",
                          "9223372036855:key=esc", "99999999999999999999:key=esc", "-1:key=esc"}) {
    std::vector<host::ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(host::ParseInputScript(bad, &events, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(InputScript, TheLatestTimeTheClockHolds) {
  std::vector<host::ScriptEvent> events;
  std::string error;
  // 9223372036854 ms times 1'000'000 is 9223372036854000000 ns, just under the int64 maximum
  // 9223372036854775807; one millisecond more would overflow, which the previous test rejects.
  ASSERT_TRUE(host::ParseInputScript("9223372036854:key=esc", &events, &error)) << error;
  EXPECT_EQ(events[0].at, 9223372036854LL * 1'000'000);
}

TEST(HeadlessHost, ScriptedKeyReachesTheBiosAtItsTime) {
  // With virtual time the clock moves only as the machine waits, so the 50 ms delay costs no real
  // time and Now() can be checked afterwards.
  pc::ResetMachine({.virtualTime = true});
  std::vector<host::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(host::ParseInputScript("50:key=enter", &events, &error));
  host::HeadlessHost headless(events);
  pc::InstallHost(&headless);
  EXPECT_EQ(pc::BiosReadKey(), pc::kBiosEnter);  // waits through Idle in virtual time
  EXPECT_GE(pc::Now(), 50'000'000);
  // The host lives on this test's stack, so it is uninstalled before it is destroyed.
  pc::InstallHost(nullptr);
}

// PIM_HOST picks an entry of the table by name; an unknown name lists them all, and
// the headless entry reads its own variables (a bad script is its error).
TEST(HostSelect, ChoosesByNameAndExplainsUnknownNames) {
  ::setenv("PIM_HOST", "vga", 1);
  std::string error;
  // An unknown name gives no host and an error listing the names the table holds.
  EXPECT_EQ(host::CreateHost(&error), nullptr);
  EXPECT_EQ(error, "PIM_HOST=vga is not a host here (use sdl or headless)");

  ::setenv("PIM_HOST", "headless", 1);
  ::setenv("PIM_INPUT", "10:key=nokey", 1);
  error.clear();
  EXPECT_EQ(host::CreateHost(&error), nullptr);
  EXPECT_EQ(error, "input script: unknown action or key in \"10:key=nokey\"");

  ::setenv("PIM_INPUT", "10:key=esc", 1);
  ::setenv("PIM_VIRTUAL_TIME", "1", 1);
  std::unique_ptr<pc::Host> headless = host::CreateHost(&error);
  ASSERT_NE(headless, nullptr);
  EXPECT_NE(dynamic_cast<host::HeadlessHost*>(headless.get()), nullptr);
  // The headless entry read PIM_VIRTUAL_TIME=1 and switched the machine to virtual time.
  EXPECT_TRUE(pc::UsesVirtualTime());
  ::unsetenv("PIM_HOST");
  ::unsetenv("PIM_INPUT");
  ::unsetenv("PIM_VIRTUAL_TIME");
  // Default options again, so the virtual time set through the variable does not carry into later
  // tests.
  pc::ResetMachine({});
}

TEST(ConvertFrame, SixBitEntriesBecomeEightBitColours) {
  std::vector<uint8_t> indexed(640 * 480, 0), table(768, 0);
  indexed[5] = 1;
  indexed[640 * 479 + 639] = 2;
  table[3] = 63, table[4] = 32, table[5] = 1;  // entry 1
  table[6] = 10;                               // entry 2
  std::vector<uint32_t> argb(640 * 480);
  // The pitch is counted in output pixels; every output pixel gets alpha 0xFF.
  host::ConvertFrame(indexed.data(), table.data(), argb.data(), 640);
  EXPECT_EQ(argb[0], 0xFF000000u);
  EXPECT_EQ(argb[5], 0xFFFF8204u);              // 63 -> 255, 32 -> 130, 1 -> 4
  EXPECT_EQ(argb[640 * 480 - 1], 0xFF280000u);  // 10 -> 40
}

// The vector path against the plain loop: every index, random colour tables, and a
// pitch wider than the frame whose extra pixels must stay untouched.
TEST(ConvertFrameTest, VectorPathGivesTheScalarPixels) {
  if (!host::ConvertFrameHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(13);
  for (int round = 0; round < 3; ++round) {
    std::vector<uint8_t> indexed(640 * 480), table(768);
    // Round 0 sets pixel i to i mod 256 so every index appears; later rounds use random indices.
    for (size_t i = 0; i < indexed.size(); ++i) indexed[i] = round == 0 ? uint8_t(i) : uint8_t(random());
    for (uint8_t& v : table) v = uint8_t(random() & 63);
    // Pitches 640, 648 and 656 leave 0, 8 and 16 untouched pixels after each row.
    const int pitch = 640 + 8 * round;
    // Both buffers start with the same marker, so comparing the whole vectors also checks that the
    // padding was left alone identically.
    std::vector<uint32_t> scalar(pitch * 480, 0x12345678u), vector = scalar;
    host::ConvertFrame(indexed.data(), table.data(), scalar.data(), pitch, host::ConvertPath::Scalar);
    host::ConvertFrame(indexed.data(), table.data(), vector.data(), pitch);
    EXPECT_EQ(scalar, vector) << "round " << round;
    EXPECT_EQ(vector[639], scalar[639]);
    if (pitch > 640) {
      // Index 640 is the first padding pixel of row 0 and must still hold the marker.
      EXPECT_EQ(vector[640], 0x12345678u);
    }
  }
}

}  // namespace
