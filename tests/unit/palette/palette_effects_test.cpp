#include <cmath>

#include "unit/palette/palette_test_support.h"

namespace {

TEST_F(Palette, DarkeningByFivePercentReachesBlackOnTheTwentiethCall) {
  PaletteBytes bytes = Uniform({63, 63, 63});
  SetEntry(bytes, 1, {63, 0, 0});
  BringIn(palette, bytes);
  const uint8_t staircase[] = {60, 57, 54, 51, 47, 44, 41, 38, 35, 31, 28, 25, 22, 19, 15, 12, 9, 6, 3, 0};
  for (int call = 1; call <= 25; ++call) {
    palette.ShiftVariation(-0.05);
    const uint8_t level = call <= 20 ? staircase[call - 1] : 0;
    ASSERT_EQ(Register(0), (Rgb6{level, level, level})) << "call " << call;
    ASSERT_EQ(Register(255), (Rgb6{level, level, level})) << "call " << call;
    if (call == 1) {
      EXPECT_EQ(Register(1), (Rgb6{60, 0, 0}));
    }
  }
  // The stored value went to about -0.25; coming back by 0.25 is still black.
  for (int call = 0; call < 5; ++call) palette.ShiftVariation(0.05);
  EXPECT_EQ(Registers(), PaletteBytes(768, 0));
  EXPECT_LT(palette.Variation[0], 0.0);
  // Palette keeps its bytes until asked.
  EXPECT_EQ(palette.Palette[0], 63);
}

TEST_F(Palette, ValueHeldAtOneShowsTheBrightestIntensity) {
  BringIn(palette, Varied());
  palette.ShiftVariation(0.5);
  EXPECT_EQ(Register(1), (Rgb6{63, 63, 63}));
  EXPECT_EQ(Register(2), (Rgb6{63, 0, 0}));
  EXPECT_GT(palette.Variation[1], 1.4);  // stored, not held
}

TEST_F(Palette, GreyStopsFollowingTheValueOnceItsHueIsDefined) {
  PaletteBytes bytes = Uniform({40, 40, 40});
  SetEntry(bytes, 7, {63, 0, 0});
  BringIn(palette, bytes);
  palette.ShiftHue(10);  // grey: stored hue 370 -> copy 10 with saturation 0
  EXPECT_EQ(Register(0), (Rgb6{40, 40, 40}));
  const double red = palette.Red[0];
  palette.ShiftVariation(-0.5);
  EXPECT_EQ(palette.Red[0], red);
  EXPECT_EQ(Register(0), (Rgb6{40, 40, 40}));
  EXPECT_LT(Register(7)[0], 40) << "a coloured entry still darkens";
}

TEST_F(Palette, SaturationAtZeroKeepsThePreviousColourAndAGreyTintsRed) {
  PaletteBytes bytes = Uniform({32, 32, 32});
  SetEntry(bytes, 9, {63, 0, 0});
  BringIn(palette, bytes);
  // Greys: saturation 0.5 with the undefined hue taken as 0 -> toward red.
  palette.ShiftSaturation(0.5);
  EXPECT_EQ(Register(0)[0], 32);
  EXPECT_LT(Register(0)[1], 32);
  EXPECT_EQ(Register(0)[1], Register(0)[2]);
  EXPECT_EQ(Register(9), (Rgb6{63, 0, 0}));  // held at 1

  palette.ShiftSaturation(-1.0);  // entry 9 at about 0.48, greys below 0: grey again
  const Rgb6 washed = Register(9);
  EXPECT_EQ(washed[0], 63);
  EXPECT_GT(washed[1], 0);
  EXPECT_EQ(washed[1], washed[2]);
  EXPECT_EQ(Register(0), (Rgb6{32, 32, 32}));

  palette.ShiftSaturation(-0.6);  // entry 9 drops below 0: it keeps its last colour
  EXPECT_EQ(Register(9), washed);
}

TEST_F(Palette, FullTurnOfHueShowsThePaletteBytes) {
  const PaletteBytes bytes = Varied();
  BringIn(palette, bytes);
  palette.ShiftHue(360);
  EXPECT_EQ(Registers(), bytes);
  EXPECT_EQ(palette.Hue[2], 360.0);  // red: 0 + 360 stays 360 in the copy, shown as 0
}

TEST_F(Palette, HueCopyIsFoldedOneStepOnly) {
  BringIn(palette, Varied());
  const double s = palette.Saturation[2];  // (63, 0, 0): stored hue 0
  const double v = palette.Variation[2];
  struct Step {
    int32_t degrees;
    double storedHue;
    bool shown;   // whether the copy lies in a sector
    double copy;  // the hue converted
  };
  const Step steps[] = {
      {370, 370, true, 10},     // above 360: one turn back
      {355, 725, false, 0},     // past 720: stays out of range, nothing changes
      {-775, -50, true, 310},   // below 0: one turn on
      {-350, -400, true, -40},  // -420 < hue < -360: sector 0 with a negative fraction
      {-30, -430, false, 0},    // -420 or less: nothing changes
  };
  double red = palette.Red[2], green = palette.Green[2], blue = palette.Blue[2];
  for (const Step& step : steps) {
    SCOPED_TRACE(step.storedHue);
    const uint32_t changes = pc::ColourTableChanges();
    palette.ShiftHueRange(step.degrees, 2, 2);
    EXPECT_EQ(palette.Hue[2], step.storedHue);
    if (step.shown) palette.HsvToRgb(red, green, blue, step.copy, s, v);
    EXPECT_EQ(palette.Red[2], red);
    EXPECT_EQ(palette.Green[2], green);
    EXPECT_EQ(palette.Blue[2], blue);
    EXPECT_EQ(pc::ColourTableChanges(), changes + 1) << "the entry is written either way";
  }
  // The negative-fraction colour had a negative green; the register shows 0 there.
  EXPECT_LT(palette.Green[2], 0.0);
  EXPECT_EQ(Register(2), (Rgb6{63, 0, 0}));
}

TEST_F(Palette, HueRangeTouchesOnlyItsEntries) {
  BringIn(palette, Varied());
  const std::vector<double> hues(palette.Hue, palette.Hue + 256);

  uint32_t changes = pc::ColourTableChanges();
  palette.ShiftHueRange(10, 6, 5);
  EXPECT_EQ(pc::ColourTableChanges(), changes);
  EXPECT_EQ(std::vector<double>(palette.Hue, palette.Hue + 256), hues);

  palette.ShiftHueRange(10, 5, 5);
  EXPECT_EQ(pc::ColourTableChanges(), changes + 1);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(palette.Hue[i], i == 5 ? hues[i] + 10 : hues[i]) << i;
  }
}

TEST_F(Palette, WholeRangeDoesWhatShiftHueDoes) {
  for (int32_t degrees : {-400, -17, 45, 725}) {
    SCOPED_TRACE(degrees);
    PaletteObject other;
    BringIn(palette, Varied());
    BringIn(other, Varied());
    pc::ResetMachine({.virtualTime = true});
    palette.ShiftHue(degrees);
    const PaletteBytes shown = Registers();
    pc::ResetMachine({.virtualTime = true});
    other.ShiftHueRange(degrees, 0, 255);
    EXPECT_EQ(Registers(), shown);
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(other.Hue[i], palette.Hue[i]);
      ASSERT_EQ(other.Red[i], palette.Red[i]);
      ASSERT_EQ(other.Green[i], palette.Green[i]);
      ASSERT_EQ(other.Blue[i], palette.Blue[i]);
    }
  }
}

TEST_F(Palette, OffsetBrightensOnlyWhatIsShown) {
  const PaletteBytes bytes = Varied();
  BringIn(palette, bytes);
  const std::vector<double> values(palette.Variation, palette.Variation + 256);
  palette.ShiftVariationWithOffset(0, 0.3);
  EXPECT_EQ(std::vector<double>(palette.Variation, palette.Variation + 256), values);
  EXPECT_EQ(Register(3), (Rgb6{40, 40, 40}));  // ((20 + 0.9999999999) / 64 + 0.3) x 64
  EXPECT_EQ(Register(0), (Rgb6{20, 20, 20}));
  palette.ShiftVariation(0);
  EXPECT_EQ(Registers(), bytes);
}

}  // namespace
