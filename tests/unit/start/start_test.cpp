// The start of a program: what happens when a program uses the library before it,
// starts twice or has no host, and the frame loop helper. Each case runs in a fresh
// process, because the start and the machine's power-on happen once per process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "effects/lines.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "memory/mem_object.h"
#include "palette/palette_object.h"
#include "pc/host.h"
#include "pc/timer.h"
#include "start/start.h"
#include "video/colour_registers.h"
#include "video/vesa_display.h"

namespace {

class StartTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

struct EarlyUse {
  const char* what;
  std::function<void()> call;
  const char* named;  // what the message must name
};

TEST_F(StartTest, UsingTheMachineBeforeStartEndsWithAMessageNamingTheCall) {
  const EarlyUse cases[] = {
      {"video mode", [] { SetVideoMode(0x101); }, "the video BIOS \\(SetVideoMode"},
      {"colour register", [] { SetDacEntry(1, 2, 3, 4); }, "the colour registers \\(SetDacEntry"},
      {"keyboard", [] { InstallKeyboard(); }, "the interrupt vectors \\(InstallKeyboard\\)"},
      {"mouse", [] { MouseObject mouse; }, "the mouse driver \\(MouseObject\\)"},
      {"timer", [] { pc::StartTimer(70000, [] {}); }, "pc::StartTimer"},
      {"wait", [] { pc::Idle(); }, "pc::Idle \\(WaitForTick"},
  };
  for (const EarlyUse& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(vunt::kExitUsedBeforeStart),
                std::string("^vunt: ") + c.named +
                    ".* was used before vunt::Start\\(\\); call vunt::Start first in main\n$");
  }
}

TEST_F(StartTest, BufferWorkBeforeStartIsAllowed) {
  // Effects on the program's own buffers need no machine.
  EXPECT_EXIT(
      {
        MemObject screen(kScreenBytes);
        PaletteObject palette;
        AddLine640(0, 0, 639, 479, 40, screen.MEMData);
        std::fprintf(stderr, "drawn %d\n", screen.MEMData[0]);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^drawn 40\n$");
}

TEST_F(StartTest, ASecondStartIsReportedAndIgnored) {
  EXPECT_EXIT(
      {
        setenv("PIM_HOST", "headless", 1);
        vunt::Start("first");
        vunt::Start("second");
        std::fprintf(stderr, "started %d\n", vunt::Started() ? 1 : 0);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^second: vunt::Start called a second time \\(first by \"first\"\\); ignored\nstarted 1\n$");
}

TEST_F(StartTest, NoHostEndsWithTheReason) {
  EXPECT_EXIT(
      {
        setenv("PIM_HOST", "teletype", 1);
        vunt::Start("demo");
      },
      ::testing::ExitedWithCode(vunt::kExitNoHost), "^demo: PIM_HOST=teletype is not a host here");
}

TEST_F(StartTest, NextFrameCountsDumpsAndStopsOnEsc) {
  // In the working directory: the case's second run, in its own process, must
  // find the same folder.
  const std::filesystem::path dir = std::filesystem::absolute("start_test_frames");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Esc goes down at 200 ms: frame 14 of a 70 Hz tick in virtual time.
  EXPECT_EXIT(
      {
        setenv("PIM_HOST", "headless", 1);
        setenv("PIM_VIRTUAL_TIME", "1", 1);
        setenv("PIM_INPUT", "200:down=esc", 1);
        setenv("PIM_DUMP_FRAMES", "3,9999", 1);
        setenv("PIM_DUMP_DIR", dir.c_str(), 1);
        vunt::Start("frames");
        SetVideoMode(0x101);
        InstallKeyboard();
        while (vunt::NextFrame()) {
        }
        std::fprintf(stderr, "frames %u\n", vunt::FrameNumber());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^frames 1[45]\n$");
  EXPECT_TRUE(std::filesystem::exists(dir / "frame-3.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "frame-4.png"));
  std::filesystem::remove_all(dir);
}

}  // namespace
