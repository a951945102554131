#include "picture/pcx_object.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pc/machine.h"
#include "pc/vga.h"
#include "unit/picture/test_files.h"

namespace {

// A 256-colour PCX file: 128-byte header (only the size fields matter to the
// reader), the coded body, and optionally the marker byte and a 768-byte palette.
Bytes PcxFile(uint16_t xMax, uint16_t yMax, const Bytes& body, const Bytes& palette, uint16_t xMin = 0) {
  // Sized once and filled in place: growing it with insert() makes GCC 12 at -O3
  // report a false -Warray-bounds copy at offset 128 of the 128-byte buffer it
  // is about to reallocate (GCC bugs 106199 and 107852).
  Bytes file(128 + body.size() + (palette.empty() ? 0 : 1 + palette.size()), 0);
  file[0] = 0x0A;
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  file[4] = xMin & 0xFF;
  file[5] = xMin >> 8;
  file[8] = xMax & 0xFF;
  file[9] = xMax >> 8;
  file[10] = yMax & 0xFF;
  file[11] = yMax >> 8;
  std::copy(body.begin(), body.end(), file.begin() + 128);
  if (!palette.empty()) {
    file[128 + body.size()] = 0x0C;
    std::copy(palette.begin(), palette.end(),
              file.begin() + 128 + static_cast<std::ptrdiff_t>(body.size()) + 1);
  }
  return file;
}

// File palette whose byte k is k mod 256 (8-bit values).
Bytes RampPalette() {
  Bytes palette(768);
  for (size_t k = 0; k < palette.size(); ++k) palette[k] = static_cast<uint8_t>(k);
  return palette;
}

// Fills both buffers with a marker so that untouched bytes can be told apart.
void Mark(PcxObject& picture) {
  std::memset(picture.PCXPalette, 0xEE, 768);
  std::memset(picture.PCXData, 0xEE, static_cast<size_t>(picture.Capacity()));
}

bool AllEqual(const uint8_t* first, size_t count, uint8_t value) {
  return std::all_of(first, first + count, [value](uint8_t b) { return b == value; });
}

TEST(LoadPcx, FullScreenPicture) {
  Bytes body;
  for (int i = 0; i < 307200 / 63; ++i) body.insert(body.end(), {0xFF, 0x03});
  body.insert(body.end(), {0xC0 + 307200 % 63, 0x03});
  TempFile file(PcxFile(639, 479, body, RampPalette()));
  PcxObject picture(307200);
  ASSERT_EQ(picture.LoadPcx(file.path()), 0);
  EXPECT_EQ(picture.Width, 640);
  EXPECT_EQ(picture.Height, 480);
  EXPECT_EQ(picture.PixelCount, 307200);
  EXPECT_TRUE(AllEqual(picture.PCXData, 307200, 3));
}

TEST(LoadPcx, BodyCodesAndMinimumCoordinatesIgnored) {
  // 65 pixels in one row: C1 05 | C0 05 | BF | FF 00 -> 5, (nothing), 191, 63 x 0.
  // XMin 10 does not shorten the row: the width counts from 0.
  TempFile file(PcxFile(64, 0, {0xC1, 0x05, 0xC0, 0x05, 0xBF, 0xFF, 0x00}, RampPalette(), 10));
  PcxObject picture(65);
  ASSERT_EQ(picture.LoadPcx(file.path()), 0);
  EXPECT_EQ(picture.Width, 65);
  EXPECT_EQ(picture.Height, 1);
  Bytes expected = {5, 191};
  expected.resize(65, 0);
  EXPECT_EQ(Bytes(picture.PCXData, picture.PCXData + 65), expected);
}

TEST(LoadPcx, PaletteIsTheLastBytesShiftedToSixBits) {
  Bytes palette = RampPalette();
  palette[0] = 0xFF;
  palette[1] = 0x80;
  palette[2] = 0x03;
  TempFile file(PcxFile(0, 0, {0x01}, palette));
  PcxObject picture(1);
  ASSERT_EQ(picture.LoadPcx(file.path()), 0);
  EXPECT_EQ(picture.PCXPalette[0], 63);
  EXPECT_EQ(picture.PCXPalette[1], 32);
  EXPECT_EQ(picture.PCXPalette[2], 0);
  for (int k = 3; k < 768; ++k) ASSERT_EQ(picture.PCXPalette[k], (k & 0xFF) >> 2) << k;
}

TEST(LoadPcx, LastRunIsCutAtThePixelCount) {
  // 2 x 2 picture, one run of 63: only 4 pixels are stored even with room for more.
  TempFile file(PcxFile(1, 1, {0xFF, 0x07}, RampPalette()));
  PcxObject picture(8);
  Mark(picture);
  ASSERT_EQ(picture.LoadPcx(file.path()), 0);
  EXPECT_EQ(Bytes(picture.PCXData, picture.PCXData + 8), (Bytes{7, 7, 7, 7, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(LoadPcx, BodyEndingEarlyKeepsSizeAndPixelsAndLeavesPalette) {
  // 4 x 1 picture whose body stops after two pixels (no palette either).
  TempFile file(PcxFile(3, 0, {0x01, 0x02}, {}));
  PcxObject picture(4);
  Mark(picture);
  EXPECT_EQ(picture.LoadPcx(file.path()), -2);
  EXPECT_EQ(picture.Width, 4);
  EXPECT_EQ(picture.Height, 1);
  EXPECT_EQ(picture.PixelCount, 4);
  EXPECT_EQ(Bytes(picture.PCXData, picture.PCXData + 4), (Bytes{1, 2, 0xEE, 0xEE}));
  EXPECT_TRUE(AllEqual(picture.PCXPalette, 768, 0xEE));
}

TEST(LoadPcx, UnreadableOrHeaderlessFileChangesNothing) {
  TempFile empty(Bytes{});
  Bytes shortHeader = PcxFile(9, 9, {}, {});
  shortHeader.resize(127);
  TempFile truncated(shortHeader);
  for (const char* path : {kMissingFile, empty.path(), truncated.path()}) {
    SCOPED_TRACE(path);
    PcxObject picture(16);
    Mark(picture);
    picture.Width = 11;
    picture.Height = 22;
    picture.PixelCount = 33;
    EXPECT_EQ(picture.LoadPcx(path), -2);
    EXPECT_EQ(picture.Width, 11);
    EXPECT_EQ(picture.Height, 22);
    EXPECT_EQ(picture.PixelCount, 33);
    EXPECT_TRUE(AllEqual(picture.PCXData, 16, 0xEE));
    EXPECT_TRUE(AllEqual(picture.PCXPalette, 768, 0xEE));
  }
}

TEST(LoadPcx, FileTooShortForItsPaletteLeavesPaletteButKeepsPixels) {
  // A whole body but fewer than 768 bytes in the file.
  TempFile file(PcxFile(1, 0, {0x05, 0x06, 0x0C, 0x01, 0x02}, {}));
  PcxObject picture(2);
  Mark(picture);
  EXPECT_EQ(picture.LoadPcx(file.path()), -2);
  EXPECT_EQ(Bytes(picture.PCXData, picture.PCXData + 2), (Bytes{5, 6}));
  EXPECT_TRUE(AllEqual(picture.PCXPalette, 768, 0xEE));
}

TEST(LoadPcx, PictureLargerThanTheBufferStoresWhatFitsAndReportsIt) {
  struct Case {
    uint16_t xMax, yMax;
    int32_t pixelCount;  // as the 32-bit field holds it
  };
  const Case cases[] = {
      {9, 9, 100},
      {0xFFFF, 0xFFFF, 0},          // 65536 x 65536 wraps to 0 in 32 bits
      {0xFFFF, 0x7FFF, INT32_MIN},  // 65536 x 32768 wraps negative
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixelCount);
    Bytes body;
    for (int i = 0; i < 100; ++i) body.push_back(static_cast<uint8_t>(i));
    TempFile file(PcxFile(c.xMax, c.yMax, body, RampPalette()));
    PcxObject picture(50);  // allocated exactly: the sanitizer sees any overrun
    Mark(picture);
    EXPECT_EQ(picture.LoadPcx(file.path()), -2);
    EXPECT_EQ(picture.PixelCount, c.pixelCount);
    EXPECT_EQ(Bytes(picture.PCXData, picture.PCXData + 50), Bytes(body.begin(), body.begin() + 50));
    EXPECT_EQ(picture.PCXPalette[400], (400 & 0xFF) >> 2) << "the palette is still read";
    EXPECT_EQ(picture.PCXPalette[767], 63);
  }
}

TEST(LoadPcx, MissingBuffersAreNeverTouched) {
  TempFile file(PcxFile(1, 1, {0xC4, 0x01}, RampPalette()));
  RefusedBuffers refuse({"PCXPalette", "PCXData"});
  ::testing::internal::CaptureStdout();
  PcxObject picture(4);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(picture.LoadPcx(file.path()), -2);
  EXPECT_EQ(picture.Width, 2);
  EXPECT_EQ(picture.LoadRaw(file.path(), 4), -2);
  pc::ResetMachine({.virtualTime = true});
  const uint32_t changes = pc::ColourTableChanges();
  picture.ApplyPalette();
  EXPECT_EQ(pc::ColourTableChanges(), changes);
}

TEST(PcxApplyPalette, ColourRegistersHoldThePalette) {
  pc::ResetMachine({.virtualTime = true});
  PcxObject picture(1);
  for (int k = 0; k < 768; ++k) picture.PCXPalette[k] = static_cast<uint8_t>((k * 7) % 64);
  picture.ApplyPalette();
  EXPECT_EQ(Bytes(pc::ColourTable(), pc::ColourTable() + 768),
            Bytes(picture.PCXPalette, picture.PCXPalette + 768));
}

TEST(LoadRaw, CopiesOnlyBytesReadAndOnlyWithinTheBuffer) {
  const Bytes ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  TempFile tenBytes(ten);
  TempFile threeBytes(Bytes{21, 22, 23});
  struct Case {
    const char* name;
    const char* path;
    int32_t length;
    int32_t result;
    Bytes stored;  // the first bytes of the 8-byte buffer; the rest stay marked
  };
  const Case cases[] = {
      {"part of a file", tenBytes.path(), 5, 0, {1, 2, 3, 4, 5}},
      {"more than the buffer holds", tenBytes.path(), 12, -2, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"file shorter than asked", threeBytes.path(), 5, -2, {21, 22, 23}},
      {"missing file", kMissingFile, 5, -2, {}},
      {"nothing asked", tenBytes.path(), 0, 0, {}},
      {"negative length", tenBytes.path(), -3, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PcxObject picture(8);
    Mark(picture);
    picture.Width = 11;
    EXPECT_EQ(picture.LoadRaw(c.path, c.length), c.result);
    Bytes expected = c.stored;
    expected.resize(8, 0xEE);
    EXPECT_EQ(Bytes(picture.PCXData, picture.PCXData + 8), expected);
    EXPECT_EQ(picture.Width, 11);
    EXPECT_TRUE(AllEqual(picture.PCXPalette, 768, 0xEE));
  }
}

}  // namespace
