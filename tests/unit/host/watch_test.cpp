// The watcher's keys, volume and screenshots, on the virtual PC without a host.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "e2e/palette_png.h"
#include "host/draw/text_glyphs.h"
#include "host/draw/text_renderer.h"
#include "host/watch/notices.h"
#include "host/watch/screenshot.h"
#include "host/watch/seek_request.h"
#include "host/watch/volume.h"
#include "host/watch/watch_keys.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "pc/host.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/text_screen.h"
#include "pc/timer.h"
#include "pc/vga.h"

namespace fs = std::filesystem;

namespace {

void SetMode(uint16_t mode) {
  pc::Registers r;
  r.ax = 0x4F02;
  r.bx = mode;
  pc::Interrupt(0x10, r);
}

void ProgramHandler() {}

class Watch : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine({.virtualTime = true});
    host::watch::Reset();
    host::watch::SetProgramKeys({});
  }
  void TearDown() override {
    host::watch::SetSeekable(false);
    host::watch::Reset();
  }
};

constexpr pc::Key kSpace{0x39}, kF12{0x58}, kEsc{0x01}, kM{0x32}, kPeriod{0x34};

TEST_F(Watch, KeysAreTakenOnlyInAPictureWhoseProgramReadsTheKeyboardItself) {
  // Text mode: the BIOS keyboard (the set-up screen) gets every key but F12.
  EXPECT_FALSE(host::watch::HandleKey(kSpace, true));
  EXPECT_FALSE(host::watch::HandleKey(kM, true));
  EXPECT_FALSE(pc::TimePaused());
  // Graphics with the BIOS routine still on interrupt 9: still the BIOS's keys.
  SetMode(0x0101);
  EXPECT_FALSE(host::watch::HandleKey(kSpace, true));
  // The program's own handler installed: Space pauses, and its release is taken too.
  pc::SetVector(9, ProgramHandler);
  EXPECT_TRUE(host::watch::HandleKey(kSpace, true));
  EXPECT_TRUE(pc::TimePaused());
  EXPECT_TRUE(host::watch::HandleKey(kSpace, false));
  EXPECT_FALSE(host::watch::HandleKey(kSpace, false)) << "a release without its press is the program's";
  // Esc is the program's; while paused it resumes, or the program could never see it.
  EXPECT_FALSE(host::watch::HandleKey(kEsc, true));
  EXPECT_FALSE(pc::TimePaused());
}

TEST_F(Watch, KeysTheProgramReadsAreNeverTaken) {
  SetMode(0x0101);
  pc::SetVector(9, ProgramHandler);
  host::watch::SetProgramKeys({kSpace.scanCode, kF12.scanCode});
  EXPECT_FALSE(host::watch::HandleKey(kSpace, true));
  EXPECT_FALSE(host::watch::HandleKey({kSpace.scanCode, true}, true)) << "the E0 twin reads the same entry";
  EXPECT_FALSE(host::watch::HandleKey(kF12, true));
  EXPECT_FALSE(pc::TimePaused());
  EXPECT_EQ(host::watch::ActionOf(kEsc), host::watch::Action::kNone);
  EXPECT_EQ(host::watch::ActionOf(kM), host::watch::Action::kMute);
}

TEST_F(Watch, AStepLetsExactlyOneTimerPeriodThrough) {
  SetMode(0x0101);
  pc::SetVector(9, ProgramHandler);
  int ticks = 0;
  pc::StartTimer(70000, [&] { ++ticks; });
  pc::AdvanceVirtualTimeTo(pc::TimerPeriod(70000) * 10);
  ASSERT_EQ(ticks, 10);
  ASSERT_TRUE(host::watch::HandleKey(kSpace, true));
  const pc::Nanoseconds held = pc::Now(), hostBefore = pc::HostNow();
  for (int i = 0; i < 50; ++i) pc::Idle();  // paused waits: only the host's time moves
  EXPECT_EQ(pc::Now(), held);
  EXPECT_GT(pc::HostNow(), hostBefore);
  EXPECT_EQ(ticks, 10);
  // The step moves the machine's time by one period and the host's not at all: the
  // host's clock (script keys, notices) runs only with the host's waits.
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    const pc::Nanoseconds hostTime = pc::HostNow();
    EXPECT_TRUE(host::watch::HandleKey(kPeriod, true));
    host::watch::HandleKey(kPeriod, false);
    EXPECT_EQ(ticks, 10 + step);
    EXPECT_EQ(pc::Now(), pc::TimerPeriod(70000) * (10 + step));
    EXPECT_EQ(pc::HostNow(), hostTime);
    pc::Idle();
    EXPECT_EQ(ticks, 10 + step);
  }
  EXPECT_TRUE(pc::TimePaused());
  host::watch::HandleKey(kSpace, true);
  pc::AdvanceVirtualTimeTo(pc::Now() + pc::TimerPeriod(70000));
  EXPECT_EQ(ticks, 14) << "after resuming the periods come as before";
}

TEST_F(Watch, NoticesHoldThenFadeAndThePauseLineStaysWhilePaused) {
  SetMode(0x0101);
  host::watch::MarkGraphicsStart(pc::Now());
  pc::AdvanceVirtualTimeTo(12'340'000'000);
  const pc::Nanoseconds t = pc::HostNow();
  host::watch::Notify("Volume 90 %");
  EXPECT_EQ(host::watch::ShownAt(t), (host::watch::Shown{{"Volume 90 %"}, 255}));
  EXPECT_EQ(host::watch::ShownAt(t + 1'750'000'000).alpha, 127);
  EXPECT_TRUE(host::watch::ShownAt(t + 2'000'000'000).lines.empty());
  pc::PauseTime();
  EXPECT_EQ(host::watch::ShownAt(t + 5'000'000'000), (host::watch::Shown{{"Paused 12.3 s"}, 255}));
  // With the program's length known, the pause line says it too.
  host::watch::SetSeekable(true, 29.1);
  EXPECT_EQ(host::watch::ShownAt(t + 5'000'000'000), (host::watch::Shown{{"Paused 12.3 s / 29.1 s"}, 255}));
  pc::ResumeTime();
}

TEST_F(Watch, SeekKeysAskTheProgramToSeekWhereItCan) {
  using host::watch::SeekRequest;
  SetMode(0x0101);
  pc::SetVector(9, ProgramHandler);
  constexpr pc::Key kLeft{0x4B, true}, kRight{0x4D, true}, kPageUp{0x49, true}, kPageDown{0x51, true},
      kHome{0x47, true}, kComma{0x33}, kLeftShift{0x2A}, kRightShift{0x36};
  // Without a seekable program the keys are still the watcher's, and ask for nothing.
  EXPECT_TRUE(host::watch::HandleKey(kRight, true));
  host::watch::HandleKey(kRight, false);
  EXPECT_FALSE(host::watch::TakeSeekRequest());

  host::watch::SetSeekable(true, 16.8);
  struct Case {
    std::vector<pc::Key> held;  // modifiers held around the key
    pc::Key key;
    SeekRequest::Kind kind;
    double seconds;
  };
  const Case cases[] = {
      {{}, kRight, SeekRequest::kBy, 1},
      {{}, kLeft, SeekRequest::kBy, -1},
      {{kLeftShift}, kRight, SeekRequest::kBy, 5},
      {{kRightShift}, kLeft, SeekRequest::kBy, -5},
      {{}, kPageDown, SeekRequest::kBy, 5},
      {{}, kPageUp, SeekRequest::kBy, -5},
      {{}, kHome, SeekRequest::kTo, 0},
      {{}, kComma, SeekRequest::kStepBack, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key.scanCode));
    for (pc::Key k : c.held) EXPECT_FALSE(host::watch::HandleKey(k, true)) << "Shift goes on to the program";
    EXPECT_TRUE(host::watch::HandleKey(c.key, true));
    EXPECT_TRUE(host::watch::HandleKey(c.key, false));
    for (pc::Key k : c.held) host::watch::HandleKey(k, false);
    const auto request = host::watch::TakeSeekRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, c.kind);
    EXPECT_EQ(request->seconds, c.seconds);
  }
  // Presses before the program's next wait add up; a jump replaces them.
  for (pc::Key k : {kRight, kRight, kPageDown}) {
    host::watch::HandleKey(k, true);
    host::watch::HandleKey(k, false);
  }
  EXPECT_EQ(host::watch::TakeSeekRequest()->seconds, 7);
  host::watch::Run(host::watch::Action::kSeekForward);
  host::watch::Run(host::watch::Action::kSeekStart);
  EXPECT_EQ(host::watch::TakeSeekRequest()->kind, SeekRequest::kTo);
  // A program that reads the arrows itself keeps them.
  host::watch::SetProgramKeys({kLeft.scanCode, kRight.scanCode});
  EXPECT_FALSE(host::watch::HandleKey(kRight, true));
  EXPECT_FALSE(host::watch::TakeSeekRequest());
}

// Keys that come together (one batch of input, before the program takes a step
// back) act in order: the pause each leaves is the one the next one toggles.
TEST_F(Watch, AStepBackPausesFromItsKeySoThatASpaceAfterItResumes) {
  using host::watch::SeekRequest;
  SetMode(0x0101);
  pc::SetVector(9, ProgramHandler);
  host::watch::SetSeekable(true, 16.8);
  constexpr pc::Key kComma{0x33};
  const struct {
    std::vector<pc::Key> keys;
    bool paused;
  } cases[] = {
      {{kComma}, true},         {{kComma, kSpace}, false},         {{kComma, kSpace, kComma}, true},
      {{kSpace, kComma}, true}, {{kSpace, kComma, kSpace}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.size());
    pc::ResumeTime();
    for (pc::Key k : c.keys) {
      host::watch::HandleKey(k, true);
      host::watch::HandleKey(k, false);
    }
    EXPECT_EQ(pc::TimePaused(), c.paused);
    const auto request = host::watch::TakeSeekRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, SeekRequest::kStepBack);
    EXPECT_FALSE(request->pauseWhenTaken) << "paused by the key already";
  }
}

// In real time, on however busy a machine: nothing here counts on how long a sleep
// lasts, only on what must hold whenever the thread runs. Twice, since the second
// pause must add its span to the first.
TEST(WatchRealTime, APausedClockStandsStillAndResumesWhereItStopped) {
  using Clock = std::chrono::steady_clock;
  auto waitFor = [](auto condition) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!condition() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
  };
  constexpr pc::Nanoseconds kPeriod = 1'000'000;  // 1 kHz
  pc::ResetMachine();
  std::atomic<int> ticks{0};
  const pc::Nanoseconds started = pc::Now();
  pc::StartTimer(1000000, [&] { ++ticks; });
  // Never more periods than the machine's time holds: none for the time paused.
  auto withinMachineTime = [&] {
    const int count = ticks;
    const pc::Nanoseconds now = pc::Now();
    return count <= (now - started) / kPeriod + 1;
  };
  ASSERT_TRUE(waitFor([&] { return ticks >= 5; })) << "the timer runs";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    pc::PauseTime();
    const pc::Nanoseconds held = pc::Now();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // at least this long paused
    EXPECT_EQ(pc::Now(), held);
    EXPECT_TRUE(withinMachineTime()) << "the timer thread sleeps through a pause";
    const auto before = Clock::now();
    pc::ResumeTime();
    const pc::Nanoseconds resumed = pc::Now();
    const pc::Nanoseconds realSpan =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before).count();
    EXPECT_GE(resumed, held) << "the clock goes on from where it stopped";
    EXPECT_LE(resumed - held, realSpan) << "the paused span is not machine time";
    const int atResume = ticks;
    EXPECT_TRUE(waitFor([&] { return ticks > atResume + 10; })) << "the periods go on after a resume";
    EXPECT_TRUE(withinMachineTime()) << "the time paused is not made up in a burst";
  }
  pc::ResetMachine();
}

TEST(WatchVolume, TheLevelScalesSamplesAndMuteSilencesThem) {
  struct Case {
    int level;
    bool muted;
    int16_t in, out16;
    uint8_t in8, out8;
  };
  const Case cases[] = {
      {100, false, 20000, 20000, 200, 200},
      {50, false, 20000, 5000, 200, 146},  // square law: half the level, a quarter the amplitude
      {0, false, -20000, 0, 20, 128},
      {100, true, 20000, 0, 250, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    host::watch::SetVolume(c.level);
    host::watch::SetMuted(c.muted);
    int16_t s16[2] = {c.in, static_cast<int16_t>(-c.in)};
    host::watch::ApplyVolume(s16, 2, 16);
    EXPECT_EQ(s16[0], c.out16);
    EXPECT_EQ(s16[1], -c.out16);
    uint8_t s8 = c.in8;
    host::watch::ApplyVolume(&s8, 1, 8);
    EXPECT_EQ(s8, c.out8);
  }
  host::watch::SetVolume(250);
  EXPECT_EQ(host::watch::Volume(), 100);
  host::watch::SetVolume(-5);
  EXPECT_EQ(host::watch::Volume(), 0);
  host::watch::SetVolume(100);
  host::watch::SetMuted(false);
}

class Screenshot : public Watch {
 protected:
  void SetUp() override {
    Watch::SetUp();
    folder_ = fs::temp_directory_path() / ("vunt-shot-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    host::watch::SetScreenshotFolder(folder_);
  }
  void TearDown() override {
    host::watch::SetScreenshotFolder(".");
    fs::remove_all(folder_);
    Watch::TearDown();
  }
  // Every name in the folder, hidden ones too.
  std::vector<std::string> Names(const fs::path& folder = {}) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.empty() ? folder_ : folder))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path folder_;
};

TEST_F(Screenshot, ThePngHoldsExactlyTheDisplaysPixelsAndColoursUnderANewName) {
  SetMode(0x0101);
  for (int i = 0; i < 0x10000; ++i) ScreenWindow[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  pc::OutPort(0x3C8, 0);
  for (int i = 0; i < 768; ++i) pc::OutPort(0x3C9, static_cast<uint8_t>((i * 5) & 63));
  { std::ofstream(folder_ / "VUNT-0002.png") << "someone else's"; }

  std::string saved[2], error;
  ASSERT_TRUE(host::watch::SaveScreenshot(folder_, &saved[0], &error)) << error;
  ASSERT_TRUE(host::watch::SaveScreenshot(folder_, &saved[1], &error)) << error;
  EXPECT_EQ(fs::path(saved[0]).filename(), "VUNT-0001.png");
  EXPECT_EQ(fs::path(saved[1]).filename(), "VUNT-0003.png") << "a taken name is skipped, never replaced";
  std::ifstream other(folder_ / "VUNT-0002.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "someone else's");
  EXPECT_EQ(Names(), (std::vector<std::string>{"VUNT-0001.png", "VUNT-0002.png", "VUNT-0003.png"}))
      << "no temporary file is left";

  std::vector<uint8_t> pixels, colours;
  ASSERT_TRUE(e2e::ReadPalettePng(saved[0], &pixels, &colours));
  pc::FlushWindow();
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), pc::DisplayMemory()));
  ASSERT_EQ(colours.size(), 768u);
  // Component i holds level (i * 5) & 63: a few pinned, then every one in its place.
  const struct {
    int component, level, eight;
  } kPinned[] = {{0, 0, 0}, {13, 1, 4}, {19, 31, 125}, {32, 32, 130}, {51, 63, 255}};
  for (const auto& p : kPinned) {
    ASSERT_EQ(int(pc::ColourTable()[p.component]), p.level) << "component " << p.component;
    EXPECT_EQ(int(colours[p.component]), p.eight) << "component " << p.component;
  }
  for (int i = 0; i < 768; ++i)
    ASSERT_EQ(colours[i], pc::DacLevel8(pc::ColourTable()[i])) << "component " << i;
}

// In text mode the picture is the 720x400 screen as the window draws it.
TEST_F(Screenshot, InTextModeThePngIsTheWindowsTextScreen) {
  unsetenv("PIM_FONT");
  pc::TextScreen& screen = pc::Text();
  for (int r = 0; r < pc::kTextRows; ++r)
    for (int c = 0; c < pc::kTextColumns; ++c)
      screen.cells[r][c] = static_cast<uint16_t>(((r * 16 + c) & 0x7F) << 8 | ((r * 80 + c) & 0xFF));
  screen.cursorVisible = false;
  host::TextGlyphs glyphs;
  std::string saved, error;
  ASSERT_TRUE(host::LoadTextGlyphs(&glyphs, &error)) << error;
  host::TextRenderer renderer(glyphs);
  std::vector<uint32_t> expected(720 * 400);
  renderer.Draw(screen, true, false, expected.data(), 720);

  ASSERT_TRUE(host::watch::HandleKey(kF12, true)) << "F12 is the one key taken in text mode";
  ASSERT_TRUE(fs::exists(folder_ / "VUNT-0001.png")) << "saved in the working directory";
  ASSERT_TRUE(host::watch::SaveScreenshot(folder_, &saved, &error)) << error;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, saved.c_str())) << image.message;
  ASSERT_EQ(image.width, 720u);
  ASSERT_EQ(image.height, 400u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(720 * 400 * 3);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  for (size_t i = 0; i < expected.size(); ++i) {
    const uint32_t got = 0xFF000000u | rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2];
    ASSERT_EQ(got, expected[i] | 0xFF000000u) << "pixel " << i;
  }
}

// Each folder numbers its own pictures from 1, also when the folder changes back
// and forth within a run; the pictures are all that is left in them.
TEST_F(Screenshot, EachFolderNumbersItsOwnPictures) {
  SetMode(0x0101);
  const fs::path other = folder_ / "other";
  fs::create_directories(other);
  const struct {
    const fs::path* folder;
    const char* name;
  } saves[] = {
      {&folder_, "VUNT-0001.png"}, {&folder_, "VUNT-0002.png"}, {&other, "VUNT-0001.png"},
      {&folder_, "VUNT-0003.png"}, {&other, "VUNT-0002.png"},
  };
  for (const auto& s : saves) {
    std::string saved, error;
    ASSERT_TRUE(host::watch::SaveScreenshot(s.folder->string(), &saved, &error)) << error;
    EXPECT_EQ(saved, (*s.folder / s.name).string());
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"VUNT-0001.png", "VUNT-0002.png", "VUNT-0003.png", "other"}));
  EXPECT_EQ(Names(other), (std::vector<std::string>{"VUNT-0001.png", "VUNT-0002.png"}));
}

// A file size limit makes the write fail, as a full disk does: part-way through a
// large picture, or for a small one only when its buffered bytes go out. Neither
// leaves a file, the hidden temporary one included.
TEST_F(Screenshot, AFullDiskLeavesNoFile) {
  SetMode(0x0101);
  for (bool noisy : {true, false}) {
    SCOPED_TRACE(noisy ? "a large picture" : "a small picture");
    std::vector<uint8_t> picture(pc::kScreenBytes, 0);
    uint32_t seed = 12345;
    if (noisy)
      for (uint8_t& p : picture) p = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    pc::CopyThroughBanks(0, picture.data(), picture.size());
    const pid_t child = fork();
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{100, 100};
      setrlimit(RLIMIT_FSIZE, &limit);
      std::string saved, error;
      _exit(!host::watch::SaveScreenshot(folder_, &saved, &error) && !error.empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save must fail and say why";
    EXPECT_EQ(Names(), std::vector<std::string>{});
  }
  std::string saved, error;
  EXPECT_FALSE(host::watch::SaveScreenshot((folder_ / "missing").string(), &saved, &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
