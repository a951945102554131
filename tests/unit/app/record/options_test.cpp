/*
 * Checks the recorder's command-line parsing and its progress line. Each case runs ParseOptions
 * through Parse and then compares either the fields it fills or the error text it writes. Accepted
 * cases check the output name, codecs and size that the extension and flags choose. Refused cases
 * check that there is an error and that it names what would be accepted. The last test checks the
 * exact text ProgressLine gives for set frame counts and times.
 */
#include "app/record/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/record/progress.h"

namespace record {
namespace {

// Takes the list by value and puts a program name in front, so each case lists only the options,
// as they would follow the command name.
bool Parse(std::vector<const char*> args, Options* o, std::string* error) {
  args.insert(args.begin(), "record");
  return ParseOptions(static_cast<int>(args.size()), args.data(), o, error);
}

TEST(RecordOptions, ExtensionPicksContainerAndCodecs) {
  // Each row holds the arguments, then the expected output name, video codec, audio codec, width
  // and height. With no name given the output is VUNT.mp4 at 1920x1080. Under --lossless it is
  // VUNT.mkv at 640x480 unless --size is given.
  struct Case {
    std::vector<const char*> args;
    std::string output, video, audio;
    int width, height;
  } cases[] = {
      {{}, "VUNT.mp4", "libx264", "aac", 1920, 1080},
      {{"clip.MP4"}, "clip.MP4", "libx264", "aac", 1920, 1080},
      {{"clip.mkv"}, "clip.mkv", "libx264", "libopus", 1920, 1080},
      {{"clip.webm"}, "clip.webm", "libvpx-vp9", "libopus", 1920, 1080},
      {{"--lossless"}, "VUNT.mkv", "ffv1", "flac", 640, 480},
      {{"--lossless", "--size", "1280x960", "a.mkv"}, "a.mkv", "ffv1", "flac", 1280, 960},
      {{"--lossless", "--audio-codec", "alac", "a.mkv"}, "a.mkv", "ffv1", "alac", 640, 480},
      // A video codec's short name given for the sound stays as given, for the message.
      {{"--audio-codec", "h264", "x.mp4"}, "x.mp4", "libx264", "h264", 1920, 1080},
      {{"--size", "2560x1920", "--video-codec", "vp9", "--audio-codec", "opus", "x.mkv"},
       "x.mkv",
       "libvpx-vp9",
       "libopus",
       2560,
       1920},
  };
  for (const Case& c : cases) {
    // A fresh Options and error for each case, so no value carries over from the case before.
    Options o;
    std::string error;
    ASSERT_TRUE(Parse(c.args, &o, &error)) << error;
    EXPECT_EQ(o.output, c.output);
    EXPECT_EQ(o.videoCodec, c.video);
    EXPECT_EQ(o.audioCodec, c.audio);
    EXPECT_EQ(o.width, c.width);
    EXPECT_EQ(o.height, c.height);
  }
}

TEST(RecordOptions, RefusesWhatItCannotDo) {
  // Each list must be refused with some error text. They cover a missing or unknown extension,
  // --lossless with .mp4, a --size that is missing, has no height, is 1921 wide or is zero, a
  // --crf of 99, an unknown option and a second output name.
  const std::vector<std::vector<const char*>> bad = {
      {"clip.avi"},       {"clip"},           {"--lossless", "clip.mp4"},
      {"--size"},         {"--size", "1920"}, {"--size", "1921x1080"},
      {"--size", "0x0"},  {"--crf", "99"},    {"--what"},
      {"a.mp4", "b.mp4"},
  };
  for (const auto& args : bad) {
    Options o;
    std::string error;
    EXPECT_FALSE(Parse(args, &o, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

// A refusal says what would be accepted.
TEST(RecordOptions, RefusalsSayWhatIsAccepted) {
  // Each row pairs refused arguments with a piece of text the error must contain.
  const struct {
    std::vector<const char*> args;
    const char* says;
  } cases[] = {
      {{"--size", "99999x99999"}, "from 2 to 8192"},
      {{"--size", "0x0"}, "from 2 to 8192"},
      {{"--preset", "nosuch"}, "ultrafast superfast veryfast"},
      {{"--lossless", "--video-codec", "h264", "w.mkv"}, "ffv1 (not \"h264\")"},
      {{"--lossless", "--audio-codec", "opus", "w.mkv"}, "flac"},
      {{"--to", "0"}, "more than 0"},
      {{"--to", "soon"}, "more than 0"},
      {{"--scale", "big"}, "sharp, whole, fill or stretch"},
      {{"--scale"}, "needs a value"},
      // A section from a moment to the same moment holds no frame.
      {{"--from", "5", "--to", "5"}, "--from must come before --to"},
      {{"--to", "5", "--from", "7.5"}, "--from must come before --to"},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, &o, &error)) << c.args[0];
    // The piece may sit anywhere in the message, so wording around it can change freely.
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  Options o;
  std::string error;
  // Before any parse the scale mode is already kSharp.
  EXPECT_EQ(o.scaleMode, scale::ScaleMode::kSharp);
  ASSERT_TRUE(Parse({"--preset", "slow", "--to", "12.5", "--scale", "whole"}, &o, &error)) << error;
  EXPECT_EQ(o.preset, "slow");
  EXPECT_EQ(o.to, 12.5);
  EXPECT_EQ(o.scaleMode, scale::ScaleMode::kWhole);
  // The same Options is parsed into again: 4.99 to 5 is a section of 0.01 s and passes, while an
  // equal --from and --to is refused above.
  ASSERT_TRUE(Parse({"--from", "4.99", "--to", "5"}, &o, &error)) << error;
  EXPECT_EQ(o.from, 4.99);
  EXPECT_EQ(o.to, 5);
}

// --from and --to read seconds as --start does (vunt::ParseDecimalSeconds): plain
// decimal seconds, none of strtod's other forms.
TEST(RecordOptions, FromAndToArePlainDecimalSeconds) {
  for (const char* option : {"--from", "--to"}) {
    SCOPED_TRACE(option);
    for (const char* good : {"12", "12.5", ".5"}) {
      Options o;
      std::string error;
      EXPECT_TRUE(Parse({option, good}, &o, &error)) << good << ": " << error;
      // std::stod gives the expected value for these plain forms; the field compared is the one
      // for the option under test.
      EXPECT_EQ(std::string(option) == "--from" ? o.from : o.to, std::stod(good));
    }
    // Exponents, hex, signs, infinity, a leading space and trailing text are all refused, and the
    // error must name the option.
    for (const char* bad : {"1e-400", "1e1", "0x10", "-0", "+1", "inf", " 3", "3s"}) {
      Options o;
      std::string error;
      EXPECT_FALSE(Parse({option, bad}, &o, &error)) << bad;
      EXPECT_NE(error.find(option), std::string::npos) << error;
    }
  }
}

TEST(RecordProgress, LineShowsFramesSpeedAndTimeLeft) {
  // 600 of 1800 frames (10 s of intro) in 2 s: 5x, 4 s left, a third of the bar.
  EXPECT_EQ(ProgressLine(600, 1800, 2.0, 60.0),
            "[##########....................] 600/1800 frames  5.0x real time  0:04 left");
  // With a total of 0 there is no bar and no time left. 120 frames at 60 per second are 2 s of
  // video made in 1 s, so 2.0x.
  EXPECT_EQ(ProgressLine(120, 0, 1.0, 60.0), "120 frames  2.0x real time");
  // Within the first second there is no guess at the time left.
  EXPECT_EQ(ProgressLine(3, 1800, 0.2, 60.0),
            "[..............................] 3/1800 frames  0.2x real time  -:-- left");
}

}  // namespace
}  // namespace record
