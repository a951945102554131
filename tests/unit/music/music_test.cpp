/*
 * Exercises the music control functions against a fake host, a virtual clock and a temporary
 * folder holding a generated XM song. MusicInit reads the set-up file PIM.CFG or, when the file is
 * missing or its third argument is 1, runs the set-up screen and writes the file from the answers.
 * Kit failures end the process, so those cases run as death tests. Pacing is checked through
 * FrameTick, which advances only while the music callback is installed; MusicPoll copies the
 * song's place into currentStatus and keeps the previous poll's values.
 */
#include "music/music.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "assets/formats/xm.h"
#include "pc/clock.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "tick/frame_tick.h"
#include "unit/kit/kit_test_support.h"

namespace {

using kit_test::MakeSong;

// The set-up file bytes for no sound: read back they give the no-sound settings, and choosing No
// Sound in the set-up screen writes exactly these bytes.
const std::vector<uint8_t> kNoSoundSetup = {5,    0,    0,    0,    1,    0,    0,    0,    0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0x44, 0xAC, 0,    0,    0,    0,    0,    0};

// The music control's messages go to standard output; death tests match standard
// error, so the child sends the one to the other.
#define EXPECT_MUSIC_EXIT(statement, code, output) \
  EXPECT_EXIT(                                     \
      {                                            \
        dup2(STDERR_FILENO, STDOUT_FILENO);        \
        statement;                                 \
      },                                           \
      ::testing::ExitedWithCode(code), output)

class Music : public kit_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Virtual time lets the tests move the clock on at once instead of waiting.
    pc::ResetMachine({.virtualTime = true});
    pc::InstallHost(&host_);
    // Every test loads this song; its order list is {0, 1}, so position 1 plays pattern 1.
    WriteFile("VUNT.XM", formats::WriteXm(MakeSong({0, 1}, 2)));
  }
  void TearDown() override {
    // The hook is cleared before the kit closes, so a hook one test sets cannot run in a later
    // test.
    SetMusicFatalCleanup(nullptr);
    kit::Close();
    pc::InstallHost(nullptr);
    TempDirTest::TearDown();
  }
  // Lets virtual time run through the program's own waits.
  static void IdleFor(pc::Nanoseconds ns) {
    // Timer callbacks that fall due while the loop idles run as the clock passes them.
    const pc::Nanoseconds end = pc::Now() + ns;
    while (pc::Now() < end) pc::Idle();
  }
  kit_test::FakeHost host_;
};

TEST_F(Music, StartsFromTheSetupFileAndPacesTheFrameTick) {
  WriteFile("PIM.CFG", kNoSoundSetup);
  kit::Module* m = MusicInit("VUNT.XM", 60000, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m, moduleHandle);
  EXPECT_EQ(host_.consoleOpens, 0) << "no set-up screen";
  EXPECT_EQ(kit::Settings(), (kit::SoundSetup{5, 1, -1, -1, -1, 44100, 0}));
  // tickRate counts thousandths of a hertz: 70086 is 70.086 ticks a second, which the one-second
  // wait after MusicStart checks.
  EXPECT_NEAR(tickRate, 70086, 2) << "the text mode's refresh rate";

  const uint32_t before = FrameTick.load();
  IdleFor(1'000'000'000);
  EXPECT_EQ(FrameTick.load(), before) << "no tick before MusicStart";
  EXPECT_EQ(MusicStart(), 1);
  IdleFor(1'000'000'000);
  EXPECT_NEAR(double(FrameTick.load() - before), 70.086, 1.0);
  EXPECT_EQ(MusicStop(), 1);
  const uint32_t stopped = FrameTick.load();
  IdleFor(500'000'000);
  EXPECT_EQ(FrameTick.load(), stopped) << "the callback is removed";
}

TEST_F(Music, PollsFollowTheSongAndKeepThePreviousValues) {
  WriteFile("PIM.CFG", kNoSoundSetup);
  // Stale values that MusicInit must reset to 0.
  currentStatus = {};  // as at program start
  previousPosition = previousRow = 7;
  MusicInit("VUNT.XM", 60000, 0);
  EXPECT_EQ(previousPosition, 0u);
  EXPECT_EQ(previousRow, 0u);
  MusicStart();
  const pc::Nanoseconds start = pc::Now();
  MusicPoll();
  EXPECT_EQ(previousRow, 0u);
  EXPECT_EQ(currentStatus.row, 0u);
  EXPECT_EQ(currentStatus.sync, -1);
  for (int row = 1; row < 70; ++row) {
    // A row lasts 120 ms and each poll comes 3 ms after a row starts, clear of the boundary; rows
    // 64 to 69 are rows 0 to 5 of position 1.
    pc::AdvanceVirtualTimeTo(start + row * 120'000'000LL + 3'000'000);
    MusicPoll();
    ASSERT_EQ(currentStatus.row, uint32_t(row % 64));
    ASSERT_EQ(currentStatus.position, uint32_t(row / 64));
    ASSERT_EQ(currentStatus.pattern, uint32_t(row / 64));
    // previousRow holds the last poll's row, so at row 64 it is 63.
    ASSERT_EQ(previousRow, uint32_t((row - 1) % 64));
    EXPECT_EQ(polledStatus.row, currentStatus.row);
  }
  EXPECT_EQ(MusicSetVolume(32), 1);
}

TEST_F(Music, UnmeasurableRefreshRateFallsBack) {
  WriteFile("PIM.CFG", kNoSoundSetup);
  pc::MapPort(
      0x3DA, [] { return uint8_t{0}; }, nullptr);  // no retrace ever
  MusicInit("VUNT.XM", 60000, 0);
  // With no retrace to measure, the rate passed to MusicInit is used: 60000 thousandths, so 60
  // ticks in one second.
  EXPECT_EQ(tickRate, 60000u);
  const uint32_t before = FrameTick.load();
  MusicStart();
  pc::AdvanceVirtualTimeTo(pc::Now() + 1'000'000'000);
  EXPECT_NEAR(double(FrameTick.load() - before), 60, 1);
}

TEST_F(Music, SetupScreenWhenTheFileIsMissingOrForced) {
  host_.script = {pc::kBiosEnter};  // "No Sound" (no audio output here)
  // No PIM.CFG yet, so the set-up screen opens and its answer is written to the file.
  MusicInit("VUNT.XM", 60000, 0);
  EXPECT_EQ(host_.consoleOpens, 1);
  EXPECT_EQ(ReadFile("PIM.CFG"), kNoSoundSetup);
  kit::Close();

  // Forced: shown again although the file is there, and its answers replace it.
  host_.audio = true;
  host_.script = {pc::kBiosEnter, pc::kBiosEnter, pc::kBiosEnter,
                  pc::kBiosEnter, pc::kBiosEnter, pc::kBiosEnter};
  // Third argument 1 forces the screen; with audio, six Enters take the sound blaster defaults,
  // and the file is replaced.
  MusicInit("VUNT.XM", 60000, 1);
  EXPECT_EQ(host_.consoleOpens, 2);
  const std::vector<uint8_t> blaster = {4, 0, 0, 0, 5, 0, 0,    0,    0x20, 2, 0,  0, 5, 0,
                                        0, 0, 1, 0, 0, 0, 0x44, 0xAC, 0,    0, 10, 0, 0, 0};
  EXPECT_EQ(ReadFile("PIM.CFG"), blaster);
  EXPECT_EQ(kit::Settings().deviceNumber, 4);
  EXPECT_NE(host_.source, nullptr) << "the sound blaster plays through the host";
}

TEST_F(Music, EscInTheSetupScreenIsAUserExit) {
  host_.script = {pc::kBiosEscape};
  // Esc is a user exit with code 1, unlike the 255 of kit failures, and no file is written.
  EXPECT_MUSIC_EXIT(MusicInit("VUNT.XM", 60000, 0), 1, "^User exit!\n$");
  EXPECT_FALSE(std::filesystem::exists("PIM.CFG"));

  WriteFile("PIM.CFG", kNoSoundSetup);
  host_.script = {pc::kBiosDown, pc::kBiosEscape};
  EXPECT_MUSIC_EXIT(MusicInit("VUNT.XM", 60000, 1), 1, "^User exit!\n$");
  EXPECT_EQ(ReadFile("PIM.CFG"), kNoSoundSetup) << "left as it was";
}

TEST_F(Music, NoTerminalAndNoSetupFile) {
  host_.console = false;
  EXPECT_MUSIC_EXIT(
      MusicInit("VUNT.XM", 60000, 0), 255,
      "cannot be shown: standard input is not a terminal.*> PIM.CFG.*MIDAS error: Device is not "
      "available\n$");
  EXPECT_FALSE(std::filesystem::exists("PIM.CFG"));
}

TEST_F(Music, KitFailuresEndTheProgram) {
  WriteFile("PIM.CFG", kNoSoundSetup);
  formats::XmLayout layout;
  std::vector<uint8_t> song = formats::WriteXm(MakeSong({0, 1}, 2), &layout);
  std::vector<uint8_t> damaged = song;
  damaged[layout.patternStarts[1] + 7] = 2;  // packed size too small for 64 rows
  damaged[layout.patternStarts[1] + 8] = 0;
  // Only the first 47 bytes, so the loader runs out of file.
  WriteFile("short.xm", std::vector<uint8_t>(song.begin(), song.begin() + 47));
  WriteFile("text.xm", std::vector<uint8_t>(300, 'x'));
  WriteFile("damaged.xm", damaged);
  // The program's message, then on standard error the file that could not be loaded.
  const std::pair<const char*, const char*> cases[] = {
      {"missing.xm", "^MIDAS error: File does not exist\nthe module \"missing.xm\" could not be loaded\n$"},
      {"short.xm", "^MIDAS error: Unexpected end of file\nthe module \"short.xm\" could not be loaded\n$"},
      {"text.xm", "^MIDAS error: Invalid module file\nthe module \"text.xm\" could not be loaded\n$"},
      {"damaged.xm",
       "^MIDAS error: Invalid pattern data in module\nthe module \"damaged.xm\" could not be loaded\n$"},
  };
  for (auto [file, message] : cases) EXPECT_MUSIC_EXIT(MusicInit(file, 60000, 0), 255, message) << file;

  // A sound driver without an audio output.
  WriteFile("PIM.CFG",
            {4, 0, 0, 0, 5, 0, 0, 0, 0x20, 2, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0x44, 0xAC, 0, 0, 10, 0, 0, 0});
  // The same bytes the forced set-up screen wrote for the sound blaster, now with no audio output
  // on the host.
  EXPECT_MUSIC_EXIT(MusicInit("VUNT.XM", 60000, 0), 255, "^MIDAS error: Device is not available\n$");

  // The kit's own exit for the set-up file.
  WriteFile("PIM.CFG", std::vector<uint8_t>(27, 0));
  // One byte short of the 28-byte file; the kit writes this message to standard error itself, so
  // no redirection is needed.
  EXPECT_EXIT(MusicInit("VUNT.XM", 60000, 0), ::testing::ExitedWithCode(255),
              "^MIDAS Error: Unexpected end of file\nthe sound set-up file \"PIM.CFG\" could not be read\n$");
}

TEST_F(Music, FatalCleanupRunsFirst) {
  WriteFile("PIM.CFG", kNoSoundSetup);
  MusicInit("VUNT.XM", 60000, 0);
  MusicStart();
  MusicStop();
  // The hook must print before the kit's error message.
  SetMusicFatalCleanup([] { std::printf("keyboard and text mode restored\n"); });
  // Stopping when nothing plays is a kit failure.
  EXPECT_MUSIC_EXIT(MusicStop(), 255,
                    "^keyboard and text mode restored\nMIDAS error: No module is being played\n$");
}

TEST_F(Music, ChangeModuleThenPlay) {
  WriteFile("PIM.CFG", kNoSoundSetup);
  WriteFile("OTHER.XM", formats::WriteXm(MakeSong({1, 0}, 2)));
  MusicInit("VUNT.XM", 60000, 0);
  MusicStart();
  IdleFor(3'000'000'000);
  MusicPoll();
  // Three seconds at 120 ms a row is row 25.
  EXPECT_EQ(currentStatus.row, 25u);
  kit::Module* old = moduleHandle;
  kit::Module* next = MusicChangeModule("OTHER.XM");
  EXPECT_EQ(next, moduleHandle);
  EXPECT_NE(next, nullptr);
  (void)old;
  MusicPoll();
  // The new module is loaded but does not play until MusicPlay.
  EXPECT_EQ(currentStatus.row, 0u) << "loaded, not playing";
  const uint32_t ticks = FrameTick.load();
  IdleFor(100'000'000);
  EXPECT_GT(FrameTick.load(), ticks) << "the callback keeps running";
  EXPECT_EQ(MusicPlay(), 1);
  const pc::Nanoseconds start = pc::Now();
  pc::AdvanceVirtualTimeTo(start + 2 * 120'000'000LL + 3'000'000);
  MusicPoll();
  EXPECT_EQ(currentStatus.position, 0u);
  // The second song's order list is {1, 0}, so position 0 plays pattern 1.
  EXPECT_EQ(currentStatus.pattern, 1u);
  EXPECT_EQ(currentStatus.row, 2u);
  EXPECT_MUSIC_EXIT(MusicChangeModule("missing.xm"), 255,
                    "^MIDAS error: File does not exist\nthe module \"missing.xm\" could not be loaded\n$");
}

}  // namespace
