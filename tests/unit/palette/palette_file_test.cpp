/*
 * Checks loading a palette file into a palette object and applying it to the colour registers. A
 * load fills only the byte array, and ApplyPalette then writes the registers. Missing, empty or
 * short files fail without touching the bytes, and a longer file gives its first 768 bytes.
 */
#include <fstream>

#include "unit/palette/palette_test_support.h"
#include "unit/picture/test_files.h"
#include "video/colour_registers.h"

namespace {

PaletteBytes Pattern() {
  PaletteBytes bytes(768);
  // (29k + 3) mod 64 changes from one byte to the next and keeps each value within 0..63.
  for (int k = 0; k < 768; ++k) bytes[k] = static_cast<uint8_t>((k * 29 + 3) % 64);
  return bytes;
}

TEST_F(Palette, LoadedFileIsAppliedToTheRegistersAsItStands) {
  PaletteBytes bytes = Pattern();
  // Entry 1 becomes (63, 0, 10) so one register can be checked by its own values.
  bytes[3] = 63;
  bytes[4] = 0;
  bytes[5] = 10;
  TempFile file(bytes);
  palette.Red[0] = 0.125;
  ASSERT_TRUE(palette.LoadPaletteFile(file.path()));
  EXPECT_EQ(PaletteBytes(palette.Palette, palette.Palette + 768), bytes);
  EXPECT_EQ(palette.Red[0], 0.125) << "the other forms wait for the caller";
  palette.ApplyPalette();
  EXPECT_EQ(Register(1), (Rgb6{63, 0, 10}));
  EXPECT_EQ(Registers(), bytes);
}

TEST_F(Palette, RegistersSavedAndLoadedBackAreUnchanged) {
  palette.ApplyRawPalette(Pattern().data());
  const PaletteBytes before = Registers();
  // The file is built from values read back from the DAC entry by entry, giving three bytes per
  // entry as the loader reads them.
  PaletteBytes saved;  // the palette capture's layout: entries read back from the DAC
  for (int i = 0; i < 256; ++i) {
    uint8_t r, g, b;
    GetDacEntry(i, r, g, b);
    saved.insert(saved.end(), {r, g, b});
  }
  TempFile file(saved);
  BlackPalette();
  ASSERT_TRUE(palette.LoadPaletteFile(file.path()));
  palette.ApplyPalette();
  EXPECT_EQ(Registers(), before);
}

TEST_F(Palette, FileWithoutAWholePaletteLeavesPaletteAsItWas) {
  const PaletteBytes bytes = Pattern();
  TempFile empty(PaletteBytes{});
  TempFile oneShort(PaletteBytes(bytes.begin(), bytes.end() - 1));
  // A missing file, an empty one and one of 767 bytes must each return false and leave the 0xEE
  // filler in place.
  for (const char* path : {kMissingFile, empty.path(), oneShort.path()}) {
    SCOPED_TRACE(path);
    std::fill(palette.Palette, palette.Palette + 768, 0xEE);
    EXPECT_FALSE(palette.LoadPaletteFile(path));
    EXPECT_EQ(PaletteBytes(palette.Palette, palette.Palette + 768), PaletteBytes(768, 0xEE));
  }
}

TEST_F(Palette, LongerFileGivesItsFirstPalette) {
  PaletteBytes bytes = Pattern();
  bytes.insert(bytes.end(), 100, 0x3F);
  TempFile file(bytes);
  ASSERT_TRUE(palette.LoadPaletteFile(file.path()));
  // Only the first 768 bytes are taken, and the 100 extra bytes are ignored.
  EXPECT_EQ(PaletteBytes(palette.Palette, palette.Palette + 768),
            PaletteBytes(bytes.begin(), bytes.begin() + 768));
}

TEST(PaletteFileAllocation, NoPaletteArrayMeansNoLoadAndNoApply) {
  pc::ResetMachine({.virtualTime = true});
  TempFile file(Pattern());
  RefusedBuffers refuse({"Palette"});
  ::testing::internal::CaptureStdout();
  PaletteObject palette;
  ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(palette.LoadPaletteFile(file.path()));
  const uint32_t changes = pc::ColourTableChanges();
  palette.ApplyPalette();
  EXPECT_EQ(pc::ColourTableChanges(), changes);
  // The raw form reads nothing of the object.
  palette.ApplyRawPalette(Pattern().data());
  EXPECT_EQ(Registers(), Pattern());
}

}  // namespace
