#include <gtest/gtest.h>

#include <vector>

#include "host/headless/headless_host.h"
#include "host/sdl/sdl_host.h"
#include "pc/machine.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/interrupts.h"
#include "pc/keyboard.h"

namespace {

TEST(InputScriptTest, ParsesKeysAndPointerInTimeOrder) {
  std::vector<host::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(host::ParseInputScript("900:key=up;100:down=a;200:mouse=10,20,1;300:up=s1E", &events,
                                     &error))
      << error;
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].at, 100'000'000);
  EXPECT_EQ(events[0].kind, host::ScriptEvent::kDown);
  EXPECT_EQ(events[0].scan, 0x1E);
  EXPECT_EQ(events[1].kind, host::ScriptEvent::kMouse);
  EXPECT_EQ(events[1].x, 10);
  EXPECT_EQ(events[1].buttons, 1);
  EXPECT_EQ(events[2].scan, 0x1E);
  EXPECT_EQ(events[3].kind, host::ScriptEvent::kPress);
  EXPECT_EQ(events[3].scan, 0x48);
  EXPECT_TRUE(events[3].extended);
}

TEST(InputScriptTest, RejectsWhatItCannotRead) {
  for (const char* bad : {"esc", "100:key=nokey", "x:key=esc", "100:jump=esc", "100:mouse=1,2"}) {
    std::vector<host::ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(host::ParseInputScript(bad, &events, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(HeadlessHostTest, ScriptedKeyReachesTheBiosAtItsTime) {
  pc::ResetMachine({.virtualTime = true});
  std::vector<host::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(host::ParseInputScript("50:key=enter", &events, &error));
  host::HeadlessHost headless(events);
  pc::InstallHost(&headless);
  EXPECT_EQ(pc::BiosReadKey(), pc::kBiosEnter);  // waits through Idle in virtual time
  EXPECT_GE(pc::Now(), 50'000'000);
  pc::InstallHost(nullptr);
}

TEST(ConvertFrameTest, SixBitEntriesBecomeEightBitColours) {
  std::vector<uint8_t> indexed(640 * 480, 0), table(768, 0);
  indexed[5] = 1;
  indexed[640 * 479 + 639] = 2;
  table[3] = 63, table[4] = 32, table[5] = 1;  // entry 1
  table[6] = 10;                               // entry 2
  std::vector<uint32_t> argb(640 * 480);
  host::SdlHost::ConvertFrame(indexed.data(), table.data(), argb.data(), 640);
  EXPECT_EQ(argb[0], 0xFF000000u);
  EXPECT_EQ(argb[5], 0xFFFF8204u);  // 63 -> 255, 32 -> 130, 1 -> 4
  EXPECT_EQ(argb[640 * 480 - 1], 0xFF280000u);  // 10 -> 40
}

}  // namespace
