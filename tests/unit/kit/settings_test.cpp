/*
 * Tests the kit's sound set-up file and its error texts: Startup puts the defaults, SaveConfig
 * writes seven 32-bit little-endian values, LoadConfig reads them back with no range checks, and
 * any file failure ends the process with exit code 255 and the kit's message. The SettingsFile
 * fixture gives each test a scratch directory and a fresh Startup, so Settings() holds the
 * defaults until a test sets them. The last tests map error numbers to texts and system errno
 * values to the kit's file errors.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "kit/kit.h"
#include "unit/kit/kit_test_support.h"

namespace {

// Writes beyond `bytes` fail with EFBIG, as on a full disk (in this process only).
void LimitFileSize(rlim_t bytes) {
  // Without this, going past the limit raises SIGXFSZ and kills the process; ignored, the write
  // just fails with EFBIG, which the kit reports as a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

using kit_test::TempDirTest;

class SettingsFile : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Death tests run in a new copy of the test binary instead of a plain fork, which matters when
    // other tests in the same process have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    kit::Startup();
  }
};

TEST_F(SettingsFile, StartupPutsTheDefaults) {
  kit::Settings() = {4, 5, 0x220, 5, 1, 8000, 10};
  kit::Startup();
  // Whatever was set before, Startup puts -1 in the first five fields, 44100 and 0.
  EXPECT_EQ(kit::Settings(), (kit::SoundSetup{-1, -1, -1, -1, -1, 44100, 0}));
  EXPECT_EQ(kit::LastError(), 0);
}

TEST_F(SettingsFile, SavedBytesAreSevenLittleEndianValues) {
  kit::Settings() = {4, 5, 544, -1, 1, 44100, 10};
  kit::SaveConfig("PIM.CFG");
  // Each field is four bytes, low byte first: 544 = 0x220 gives 20 02 00 00, -1 gives FF FF FF FF,
  // and 44100 = 0xAC44 gives 44 AC 00 00.
  const std::vector<uint8_t> expected = {4,    0,    0, 0, 5, 0, 0,    0,    0x20, 2, 0,  0, 0xFF, 0xFF,
                                         0xFF, 0xFF, 1, 0, 0, 0, 0x44, 0xAC, 0,    0, 10, 0, 0,    0};
  EXPECT_EQ(ReadFile("PIM.CFG"), expected);
}

TEST_F(SettingsFile, RoundTripAndOverwrite) {
  // The old file is 40 bytes, so a size of 28 after the save shows it was truncated, not
  // overwritten in place.
  WriteFile("PIM.CFG", std::vector<uint8_t>(40, 0x55));  // an existing longer file is emptied
  const kit::SoundSetup odd{0, 2, 0xE80, 15, 7, 65535, 9};
  kit::Settings() = odd;
  kit::SaveConfig("PIM.CFG");
  EXPECT_EQ(ReadFile("PIM.CFG").size(), 28u);
  // Startup resets the settings to the defaults first, so the equality shows the values came from
  // the file.
  kit::Startup();
  kit::LoadConfig("PIM.CFG");
  EXPECT_EQ(kit::Settings(), odd);
}

TEST_F(SettingsFile, HandMadeValuesAreTakenAsTheyAreAndTrailingBytesIgnored) {
  // -1 x5, 22050, 0, then junk that must not be read.
  std::vector<uint8_t> bytes(20, 0xFF);
  // 22 56 00 00 is 0x5622 = 22050; the eight 0x7F bytes after byte 28 must not be read.
  for (uint8_t b : {0x22, 0x56, 0x00, 0x00, 0, 0, 0, 0}) bytes.push_back(b);
  for (int i = 0; i < 8; ++i) bytes.push_back(0x7F);
  WriteFile("PIM.CFG", bytes);
  kit::LoadConfig("PIM.CFG");
  EXPECT_EQ(kit::Settings(), (kit::SoundSetup{-1, -1, -1, -1, -1, 22050, 0}));

  // Out-of-range values are not checked here (init copes with them).
  std::vector<uint8_t> wild(28, 0x80);
  WriteFile("PIM.CFG", wild);
  kit::LoadConfig("PIM.CFG");
  // Four 0x80 bytes read as one little-endian int give 0x80808080, a negative number, kept as it
  // is.
  EXPECT_EQ(kit::Settings().deviceNumber, int32_t(0x80808080));
}

// The kit's own message, and a line that names the file.
TEST_F(SettingsFile, FileErrorsEndTheProgramWithTheKitsOwnMessage) {
  WriteFile("short.cfg", std::vector<uint8_t>(27, 0));
  std::filesystem::create_directory("adir");
  const struct {
    bool (*operation)(const char*);
    const char* file;
    const char* message;
  } cases[] = {
      {kit::LoadConfig, "short.cfg",
       "^MIDAS Error: Unexpected end of file\nthe sound set-up file \"short.cfg\" could not be read\n$"},
      {kit::LoadConfig, "missing.cfg",
       "^MIDAS Error: File does not exist\nthe sound set-up file \"missing.cfg\" could not be read\n$"},
      {kit::SaveConfig, "adir",
       "^MIDAS Error: Access denied\nthe sound set-up file \"adir\" could not be written\n$"},
      {kit::SaveConfig, "nodir/PIM.CFG",
       "^MIDAS Error: File does not exist\nthe sound set-up file \"nodir/PIM.CFG\" could not be written\n$"},
      {kit::SaveConfig, "/dev/full",
       "^MIDAS Error: Disk full\nthe sound set-up file \"/dev/full\" could not be written\n$"},
  };
  // The regex covers the whole of stderr, so both lines must appear and nothing else.
  for (const auto& c : cases)
    EXPECT_EXIT(c.operation(c.file), ::testing::ExitedWithCode(255), c.message) << c.file;
}

// A disk that fills part-way through the save (a file size limit stands in for
// it) ends the program with the kit's message and leaves the old file as it was.
TEST_F(SettingsFile, AFailedSaveKeepsTheOldFile) {
  WriteFile("PIM.CFG", std::vector<uint8_t>(28, 7));
  kit::Settings() = {4, 5, 0x220, 5, 1, 44100, 10};
  // The size limit is set inside the death statement, so only the child process has it, and the
  // parent can read the file afterwards.
  EXPECT_EXIT(
      {
        LimitFileSize(24);  // the 28-byte file fails; the 23-byte message still fits
        kit::SaveConfig("PIM.CFG");
      },
      ::testing::ExitedWithCode(255), "^MIDAS Error: Disk full\n");
  EXPECT_EQ(ReadFile("PIM.CFG"), std::vector<uint8_t>(28, 7));
  size_t files = 0;
  // The scratch directory held only PIM.CFG, so exactly one entry means no other file was left
  // behind.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 1u) << "the temporary file is removed";
}

TEST(KitErrors, TextsByNumber) {
  const std::pair<int, const char*> cases[] = {
      {0, "OK"},
      {2, "Out of memory"},
      {13, "Unable to open file"},
      {15, "Invalid module file"},
      {17, "Invalid pattern data in module"},
      {23, "File does not exist"},
      {29, "Unexpected end of file"},
      {40, "Device is not available"},
      {44, "DirectSound Window Handle not set"},
      {47, "No module is being played"},
      {48, "Undefined error"},
      {-1, "Undefined error"},
  };
  for (auto [number, text] : cases) EXPECT_STREQ(kit::ErrorText(number), text) << number;
  std::set<std::string> distinct;
  for (int i = 0; i < kit::kErrorCount; ++i) distinct.insert(kit::ErrorText(i));
  EXPECT_EQ(distinct.size(), 48u);
}

TEST(KitErrors, SystemReasonsOfFileErrors) {
  const std::pair<int, int> open[] = {{ENOENT, 23}, {ENOTDIR, 23},      {EACCES, 25},
                                      {EMFILE, 27}, {EBADF, 24},        {ENOMEM, 2},
                                      {EEXIST, 26}, {ENAMETOOLONG, 30}, {EIO, 1}};
  // ENOENT and ENOTDIR both give 23, "File does not exist", the same text the missing-directory
  // save case expects.
  for (auto [err, error] : open) EXPECT_EQ(kit::OpenErrorFromErrno(err), error) << err;
  EXPECT_EQ(kit::ReadErrorFromErrno(0), kit::kFileRead);
  EXPECT_EQ(kit::ReadErrorFromErrno(EIO), kit::kFileRead);
  EXPECT_EQ(kit::WriteErrorFromErrno(0), kit::kFileWrite);
  EXPECT_EQ(kit::WriteErrorFromErrno(ENOSPC), kit::kDiskFull);
}

}  // namespace
