/*
 * Tests the screen and palette captures on the emulated machine in virtual time. Each test resets
 * the machine, sets mode 0x101 and works in a temporary directory of its own. SaveScreen writes
 * the 307200 displayed bytes in screen order and leaves window bank 4 selected.
 * SaveScreenAndPalette also writes the 768-byte colour table and prints "Saving Picture" and
 * "Saving palette". A file that cannot be created is reported and skipped, with the reason on
 * standard error. A write that fails under a file size limit leaves no picture file behind.
 */
#include "video/capture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "memory/mem_object.h"
#include "palette/palette_object.h"
#include "pc/display.h"
#include "pc/machine.h"
#include "pc/vga.h"
#include "video/colour_registers.h"
#include "video/vesa_display.h"

namespace {

// Writes beyond `bytes` fail with EFBIG, as on a full disk (in this process only).
void LimitFileSize(rlim_t bytes) {
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

using Bytes = std::vector<uint8_t>;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes CurrentTable() { return Bytes(pc::ColourTable(), pc::ColourTable() + 768); }

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine({.virtualTime = true});
    SetVideoMode(0x101);
    dir_ = std::filesystem::temp_directory_path() /
           ("pim_capture_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // A screen whose every byte differs from its neighbours, shown through the
  // display, and bytes beyond the screen in bank 4 that must not be captured.
  Bytes ShowPattern() {
    MemObject buffer(kScreenBytes);
    // Neighbours always differ: byte 639 is 8307 mod 256 = 115, byte 640 is (8320 mod 256) + 1 =
    // 129.
    for (uint32_t i = 0; i < kScreenBytes; ++i) buffer.MEMData[i] = uint8_t(i * 13 + i / 640);
    PresentBackBuffer(&buffer);
    // Bank 4 holds only 307200 - 4 x 65536 = 45056 = 0xB000 screen bytes, so 0xB000 to 0x10000
    // lies past the screen and must not appear in a capture.
    std::memset(ScreenWindow + 0xB000, 0xEE, 0x5000);
    // Bank 0 is chosen so the capture has to move the window through every bank itself.
    SetWindow(0);
    return Bytes(buffer.MEMData, buffer.MEMData + kScreenBytes);
  }

  // A varied colour table; entry 1 is (63, 0, 10).
  static Bytes SetVariedTable() {
    for (int i = 0; i < 256; ++i) SetDacEntry(i, i % 64, (i * 5) % 64, 63 - i % 64);
    SetDacEntry(1, 63, 0, 10);
    return CurrentTable();
  }

  std::filesystem::path dir_;
};

TEST_F(Capture, ScreenCaptureIsDisplayMemoryInScreenOrder) {
  const Bytes shown = ShowPattern();
  CaptureStdout();
  SaveScreen(Path("screen.raw").c_str());
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_TRUE(ReadFile(Path("screen.raw")) == shown);
  // The capture reads the banks in order, so bank 4, the last one, stays selected.
  EXPECT_EQ(pc::WindowBank(), 4);
}

TEST_F(Capture, BankPatternGivesFiveRunsOfItsColours) {
  FillBankPattern();
  SetWindow(1);  // the capture must set every position itself
  for (bool withPalette : {false, true}) {
    SCOPED_TRACE(withPalette ? "SaveScreenAndPalette" : "SaveScreen");
    CaptureStdout();
    if (withPalette)
      SaveScreenAndPalette(Path("bands.raw").c_str(), Path("bands.pal").c_str());
    else
      SaveScreen(Path("bands.raw").c_str());
    GetCapturedStdout();
    const Bytes capture = ReadFile(Path("bands.raw"));
    ASSERT_EQ(capture.size(), 307200u);
    // Four full 64 KiB banks and the 45056-byte fifth add up to the 307200-byte screen.
    const uint32_t runs[5] = {65536, 65536, 65536, 65536, 45056};
    uint32_t at = 0;
    for (int colour = 1; colour <= 5; ++colour) {
      const uint32_t length = runs[colour - 1];
      EXPECT_EQ(std::count(capture.begin() + at, capture.begin() + at + length, colour), length)
          << "colour " << colour;
      at += length;
    }
    EXPECT_EQ(pc::WindowBank(), 4);
  }
}

TEST_F(Capture, PaletteCaptureHoldsTheColourTable) {
  struct Case {
    const char* name;
    void (*prepare)();
    std::vector<std::pair<size_t, uint8_t>> bytes;  // offset, value
  };
  const Case cases[] = {
      {"black palette", [] { BlackPalette(); }, {}},
      {"entry 1", [] { SetVariedTable(); }, {{3, 63}, {4, 0}, {5, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    const Bytes table = CurrentTable();
    CaptureStdout();
    SaveScreenAndPalette(Path("p.raw").c_str(), Path("p.pal").c_str());
    // Both console lines are printed even when every file is written without trouble.
    EXPECT_EQ(GetCapturedStdout(), "Saving Picture\nSaving palette\n");
    const Bytes capture = ReadFile(Path("p.pal"));
    EXPECT_TRUE(capture == table);
    for (auto [offset, value] : c.bytes) EXPECT_EQ(capture.at(offset), value);
    if (c.bytes.empty()) {
      // After BlackPalette every one of the 768 bytes is 0.
      EXPECT_TRUE(capture == Bytes(768, 0));
    }
  }
}

TEST_F(Capture, CapturesRoundTripThroughPaletteFileAndDisplay) {
  const Bytes shown = ShowPattern();
  const Bytes table = SetVariedTable();
  CaptureStdout();
  SaveScreenAndPalette(Path("round.raw").c_str(), Path("round.pal").c_str());
  GetCapturedStdout();

  // Lose both, then bring them back from the files alone.
  BlackPalette();
  // Losing the screen and the table first means only the saved files can bring them back.
  ClearScreen(ScreenWindow);
  PaletteObject palette;
  ASSERT_TRUE(palette.LoadPaletteFile(Path("round.pal").c_str()));
  palette.ApplyPalette();
  EXPECT_TRUE(CurrentTable() == table);

  const Bytes picture = ReadFile(Path("round.raw"));
  ASSERT_EQ(picture.size(), kScreenBytes);
  MemObject buffer(kScreenBytes);
  std::copy(picture.begin(), picture.end(), buffer.MEMData);
  PresentBackBuffer(&buffer);
  // The window is flushed so that display memory holds what was just presented.
  pc::FlushWindow();
  EXPECT_TRUE(Bytes(pc::DisplayMemory(), pc::DisplayMemory() + kScreenBytes) == shown);
}

TEST_F(Capture, ExistingFilesAreReplaced) {
  // Files longer than any capture show by their new sizes that they were truncated, not written
  // over in place.
  std::ofstream(Path("old.raw"), std::ios::binary) << std::string(400000, 'x');
  std::ofstream(Path("old.pal"), std::ios::binary) << std::string(1000, 'x');
  ShowPattern();
  CaptureStdout();
  SaveScreenAndPalette(Path("old.raw").c_str(), Path("old.pal").c_str());
  GetCapturedStdout();
  EXPECT_EQ(std::filesystem::file_size(Path("old.raw")), 307200u);
  EXPECT_EQ(std::filesystem::file_size(Path("old.pal")), 768u);
}

TEST_F(Capture, FileThatCannotBeCreatedIsReportedAndItsCaptureSkipped) {
  const std::string missing = Path("no/such/dir/x");
  struct Case {
    const char* name;
    std::string picture, palette;
    std::string output;
    bool pictureWritten, paletteWritten;
  };
  // A picture failure is printed before "Saving Picture", and a palette failure after "Saving
  // palette".
  const Case cases[] = {
      {"picture", missing, Path("a.pal"),
       "Error creating file" + missing + "\nSaving Picture\nSaving palette\n", false, true},
      {"palette", Path("b.raw"), missing,
       "Saving Picture\nSaving palette\nError creating file" + missing + "\n", true, false},
      {"both", missing, missing,
       "Error creating file" + missing + "\nSaving Picture\nSaving palette\nError creating file" + missing +
           "\n",
       false, false},
  };
  const Bytes shown = ShowPattern();
  const Bytes table = SetVariedTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureStdout();
    SaveScreenAndPalette(c.picture.c_str(), c.palette.c_str());
    EXPECT_EQ(GetCapturedStdout(), c.output);
    if (c.pictureWritten) {
      EXPECT_TRUE(ReadFile(c.picture) == shown);
    }
    if (c.paletteWritten) {
      EXPECT_TRUE(ReadFile(c.palette) == table);
    }
  }
  // A failed creation makes no directories along the missing path.
  EXPECT_FALSE(std::filesystem::exists(Path("no")));

  CaptureStdout();
  ::testing::internal::CaptureStderr();
  // SaveScreen prints nothing to standard output even when it fails.
  SaveScreen(missing.c_str());
  EXPECT_EQ(GetCapturedStdout(), "");
  // The reason, which the console lines do not give, is on standard error.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "capture \"" + missing + "\" could not be created: No such file or directory\n");
}

// A full disk (a file size limit stands in for it) while the picture is written:
// the console lines stay, the failure is reported, and no short picture file is
// left under its name; the small palette file still fits.
TEST_F(Capture, AFailedWriteLeavesNoFileAndSaysSo) {
  ShowPattern();
  const std::string raw = Path("GALLERY.RAW"), pal = Path("GALLERY.PAL");
  // In a child process the size limit cannot reach the other tests. The captured console lines are
  // copied to standard error because that is what EXPECT_EXIT matches.
  EXPECT_EXIT(
      {
        LimitFileSize(100'000);
        CaptureStdout();
        SaveScreenAndPalette(raw.c_str(), pal.c_str());
        std::fputs(GetCapturedStdout().c_str(), stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^capture \".*/GALLERY.RAW\" could not be written: File too large\n"
      "Saving Picture\nError writing file.*/GALLERY.RAW\nSaving palette\n$");
  // 100000 bytes holds the 768-byte palette but not the 307200-byte picture.
  EXPECT_FALSE(std::filesystem::exists(raw));
  EXPECT_EQ(ReadFile(pal).size(), 768u);
  // Only the palette file remains, so no partial or temporary picture file is left under any other
  // name either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);

  EXPECT_EXIT(
      {
        LimitFileSize(100'000);
        CaptureStdout();
        SaveScreen(raw.c_str());
        std::fputs(GetCapturedStdout().c_str(), stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^capture \".*/GALLERY.RAW\" could not be written: File too large\nError writing "
      "file.*/GALLERY.RAW\n$");
  // SaveScreen on its own also removes the short picture file.
  EXPECT_FALSE(std::filesystem::exists(raw));
}

}  // namespace
