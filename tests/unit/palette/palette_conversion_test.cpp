/*
 * Checks a palette object's conversions between 768 register bytes of 6-bit components, RGB
 * fractions and HSV, and how it behaves when its arrays could not be allocated. Bytes are traced
 * to fractions, to HSV and back in the start-up order, and single conversions are checked case by
 * case, including the inputs for which HsvToRgb writes nothing. Each allocation failure must be
 * reported and must leave the later operations without any effect on the registers.
 */
#include <cmath>
#include <limits>

#include "unit/palette/palette_test_support.h"
#include "unit/picture/test_files.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// NaN compares false with every bound, so these cases check that such a hue is refused and such a
// fraction is held at 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(Palette, EveryByteSurvivesTheRoundTripThroughFractions) {
  PaletteBytes bytes(768);
  // k % 64 puts all 64 values of a 6-bit component into the palette several times, so every
  // possible byte makes the round trip.
  for (int k = 0; k < 768; ++k) bytes[k] = static_cast<uint8_t>(k % 64);
  palette.SetPalette(bytes.data());
  palette.PaletteToRgb();
  // Entry 0's red is byte 0 and entry 21's red is byte 63 (index 3 × 21 = 63), the two ends of the
  // fraction scale.
  EXPECT_EQ(palette.Red[0], 0.0156249999984375);
  EXPECT_EQ(palette.Red[21], 0.9999999999984375);  // byte 63
  // Overwriting the bytes means GetPalette can only return what RgbToPalette wrote, not what
  // SetPalette left there.
  std::fill(palette.Palette, palette.Palette + 768, 0xEE);
  palette.RgbToPalette();
  PaletteBytes back(768);
  palette.GetPalette(back.data());
  EXPECT_EQ(back, bytes);
}

TEST_F(Palette, RgbToHsvOfRegisterBytes) {
  struct Case {
    Rgb6 bytes;
    double hue, saturation, value;
  };
  const double white = 0.9999999999984375;
  const double black = 0.0156249999984375;
  // Greys have no defined hue and report 360. A 0 component still converts to a fraction above 0,
  // which keeps a pure colour's saturation just under 1, and value is the largest fraction
  // exactly.
  const Case cases[] = {
      {{0, 0, 0}, 360.0, 0.0, black},
      {{63, 63, 63}, 360.0, 0.0, white},
      {{63, 0, 0}, 0.0, 0.984375000001538, white},
      {{63, 63, 0}, 60.0, 0.984375000001538, white},   // red wins the tie
      {{63, 0, 63}, 300.0, 0.984375000001538, white},  // -60 plus 360
      {{0, 63, 63}, 180.0, 0.984375000001538, white},  // green wins the tie with blue
      {{0, 0, 63}, 240.0, 0.984375000001538, white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    // -1 in every output shows if any of them is left unwritten.
    double hue = -1, saturation = -1, value = -1;
    palette.RgbToHsv(ByteToFraction(c.bytes[0]), ByteToFraction(c.bytes[1]), ByteToFraction(c.bytes[2]), hue,
                     saturation, value);
    EXPECT_NEAR(hue, c.hue, 1e-9);
    EXPECT_NEAR(saturation, c.saturation, 5e-16);
    EXPECT_EQ(value, c.value);
  }
}

TEST_F(Palette, HsvToRgbBySectorAndTheCasesThatWriteNothing) {
  struct Case {
    const char* name;
    double hue, saturation, value;
    bool writes;
    double red, green, blue;
  };
  // Cases with writes false must leave the outputs untouched: saturation 0 or -0.0 with a defined
  // hue, and hues outside the accepted range (400, 360.5, -60, NaN), while -30 is still taken as
  // sector 0.
  const Case cases[] = {
      {"sector 0", 30, 1, 1, true, 1, 0.5, 0},
      {"sector 1", 90, 1, 1, true, 0.5, 1, 0},
      {"sector 2", 120, 1, 1, true, 0, 1, 0},
      {"sector 2 mid", 150, 1, 1, true, 0, 1, 0.5},
      {"sector 3", 210, 1, 1, true, 0, 0.5, 1},
      {"sector 4", 270, 1, 1, true, 0.5, 0, 1},
      {"sector 5", 330, 1, 1, true, 1, 0, 0.5},
      {"undefined hue with saturation is red", 360.0, 1, 1, true, 1, 0, 0},
      {"negative hue, sector 0 with f < 0", -30, 0.5, 1, true, 1, 0.25, 0.5},
      {"grey", 360.0, 0, 0.0156249999984375, true, 0.0156249999984375, 0.0156249999984375,
       0.0156249999984375},
      {"saturation 0 with a hue", 90, 0, 0.5, false, 0, 0, 0},
      {"negative zero saturation with a hue", 90, -0.0, 0.5, false, 0, 0, 0},
      {"hue of 400", 400, 0.5, 1, false, 0, 0, 0},
      {"hue just above 360", 360.5, 0.5, 1, false, 0, 0, 0},
      {"hue of -60", -60, 0.5, 1, false, 0, 0, 0},
      {"hue NaN", kNaN, 0.5, 1, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // -7 lies outside every result, so an output the conversion did not write is seen.
    double red = -7, green = -7, blue = -7;
    palette.HsvToRgb(red, green, blue, c.hue, c.saturation, c.value);
    if (c.writes) {
      EXPECT_DOUBLE_EQ(red, c.red);
      EXPECT_DOUBLE_EQ(green, c.green);
      EXPECT_DOUBLE_EQ(blue, c.blue);
    } else {
      EXPECT_EQ(red, -7);
      EXPECT_EQ(green, -7);
      EXPECT_EQ(blue, -7);
    }
  }
}

TEST_F(Palette, RgbToBytesTruncatesAndHoldsToSixBits) {
  const struct {
    double fraction;
    uint8_t byte;
  } cases[] = {
      {0.5, 32},
      {0.999, 63},
      {0.0156, 0},
      {0.9999999999984375, 63},
      {0.0156249999984375, 0},
      // Beyond what a 6-bit register holds: the nearest intensity, never a wrap.
      {1.0, 63},
      {1.5, 63},
      {1e300, 63},
      {-0.01, 0},
      {-1e300, 0},
      {kNaN, 0},
  };
  // Truncation works like this: 0.5 × 64 = 32, 0.999 × 64 = 63.936 gives 63, and 0.0156 × 64 =
  // 0.998 gives 0. Anything above the 6-bit range is held at 63, and anything below 0, or NaN, is
  // held at 0; green stays at 0.5 to show the arguments are independent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    uint8_t red = 0xEE, green = 0xEE, blue = 0xEE;
    palette.RgbToBytes(c.fraction, 0.5, c.fraction, red, green, blue);
    EXPECT_EQ(red, c.byte);
    EXPECT_EQ(green, 32);
    EXPECT_EQ(blue, c.byte);
  }
}

TEST_F(Palette, MaxOfAndMinOfGiveTheSecondOnATie) {
  EXPECT_EQ(palette.MaxOf(1, 2), 2);
  EXPECT_EQ(palette.MaxOf(2, 1), 2);
  EXPECT_EQ(palette.MinOf(1, 2), 1);
  EXPECT_EQ(palette.MinOf(2, 1), 1);
  // 0.0 and -0.0 compare equal, so the sign bit shows which argument came back: the second, in
  // both functions.
  EXPECT_TRUE(std::signbit(palette.MaxOf(0.0, -0.0)));
  EXPECT_TRUE(std::signbit(palette.MinOf(0.0, -0.0)));
}

TEST_F(Palette, AllConversionsAgreeAfterTheStartUpOrder) {
  // Varied mixes greys and pure colours. After BringIn, converting HSV back through RGB to bytes
  // must reproduce every byte.
  const PaletteBytes bytes = Varied();
  BringIn(palette, bytes);
  palette.HsvToRgbAll();
  palette.RgbToPalette();
  PaletteBytes back(768);
  palette.GetPalette(back.data());
  EXPECT_EQ(back, bytes);
}

TEST(PaletteAllocation, EachFailedArrayIsReportedInOrderAndLeftNull) {
  // Every array is refused, so the output lists each one in the order the constructor allocates
  // them.
  RefusedBuffers refuse({"Palette", "Red", "Green", "Blue", "Hue", "Saturation", "Variation"});
  CaptureStdout();
  {
    PaletteObject palette;
    // A refused array stays null and does not point anywhere.
    EXPECT_EQ(palette.Palette, nullptr);
    EXPECT_EQ(palette.Variation, nullptr);
  }
  EXPECT_EQ(GetCapturedStdout(),
            "ERROR: Coludn't reserve (Palette)...\n"
            "ERROR: Coludn't reserve (Red)...\n"
            "ERROR: Coludn't reserve (Green)...\n"
            "ERROR: Coludn't reserve (Blue)...\n"
            "ERROR: Coludn't reserve (Hue)...\n"
            "ERROR: Coludn't reserve (Saturation)...\n"
            "ERROR: Coludn't reserve (Variation)...\n");
}

TEST(PaletteAllocation, OperationsNeedingAMissingArrayDoNothing) {
  // The machine is reset once, and each pass builds a fresh object with just one array refused.
  pc::ResetMachine({.virtualTime = true});
  const PaletteBytes bytes = Varied();
  for (const std::string missing : {"Palette", "Red", "Green", "Blue", "Hue", "Saturation", "Variation"}) {
    SCOPED_TRACE(missing);
    RefusedBuffers refuse({missing});
    CaptureStdout();
    PaletteObject palette;
    EXPECT_EQ(GetCapturedStdout(), "ERROR: Coludn't reserve (" + missing + ")...\n");
    // A null array must not be touched: the sanitizer stops the test if one is.
    BringIn(palette, bytes);
    palette.HsvToRgbAll();
    palette.RgbToPalette();
    PaletteBytes out(768, 0xEE);
    palette.GetPalette(out.data());
    // Without Palette, GetPalette leaves the 0xEE filler in place. With any other array missing,
    // Palette still holds the bytes SetPalette gave it.
    EXPECT_EQ(out, missing == "Palette" ? PaletteBytes(768, 0xEE) : bytes);
    if (missing == "Palette") continue;  // the effects do not use it
    // This records the count of colour table writes before the effects. None of them may add a
    // write while any of their arrays is missing.
    const uint32_t changes = pc::ColourTableChanges();
    palette.ShiftHue(10);
    palette.ShiftHueRange(10, 0, 255);
    palette.ShiftSaturation(0.1);
    palette.ShiftVariation(-0.1);
    palette.ShiftVariationWithOffset(0.1, 0.2);
    EXPECT_EQ(pc::ColourTableChanges(), changes) << "no effect can show without all arrays";
  }
}

}  // namespace
