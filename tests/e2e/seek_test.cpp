// Seeking in the built intro, headless in virtual time: after a seek, a frame step
// back or a start time, every frame is the frame of a straight run at that moment
// (its tick, music position and row, stage; display memory and colour table byte
// for byte), forwards and backwards, across the reveals, the glitch and the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "intro_assets.h"
#include "palette_png.h"
#include "run_program.h"

namespace {

// The intro's frame tick: the refresh rate the kit measures in text mode.
constexpr double kFramesPerSecond = 70.086;

struct Frame {
  int number;
  std::string line;  // the whole frame-log line
};

std::vector<Frame> ReadLog(const std::string& path) {
  std::vector<Frame> frames;
  std::istringstream in(e2e::ReadFile(path));
  std::string line;
  while (std::getline(in, line)) frames.push_back({std::stoi(line), line});
  return frames;
}

// Where the numbering jumps: each (from, to) with to != from + 1.
std::vector<std::pair<int, int>> Jumps(const std::vector<Frame>& frames) {
  std::vector<std::pair<int, int>> jumps;
  for (size_t i = 1; i < frames.size(); ++i)
    if (frames[i].number != frames[i - 1].number + 1)
      jumps.emplace_back(frames[i - 1].number, frames[i].number);
  return jumps;
}

std::string Join(const std::set<int>& numbers) {
  std::string text;
  for (int n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
  return text;
}

class Seek : public e2e::WithIntroAssets {
 protected:
  static void SetUpTestSuite() {
    WithIntroAssets::SetUpTestSuite();
    straightDir_ = new std::string(Workdir(true));
    const e2e::Result r = RunIntro(*straightDir_, {{"PIM_FRAME_LOG", *straightDir_ + "/frames.log"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    straight_ = new std::map<int, std::string>;
    for (const Frame& f : ReadLog(*straightDir_ + "/frames.log")) (*straight_)[f.number] = f.line;
    ASSERT_GT(straight_->size(), 1000u);
  }

  static e2e::Result RunIntro(const std::string& dir, std::map<std::string, std::string> env,
                              const std::vector<std::string>& arguments = {}) {
    env["PIM_HOST"] = "headless";
    env["PIM_VIRTUAL_TIME"] = "1";
    env["XDG_CONFIG_HOME"] = dir + "/config";
    return e2e::Run(PIM_PROGRAM, dir, env, 120, {}, arguments);
  }

  // Runs with the script (or arguments) and checks every frame against the straight
  // run's; returns the frames.
  static std::vector<Frame> RunAndCompare(const std::map<std::string, std::string>& env,
                                          const std::vector<std::string>& arguments = {}) {
    const std::string dir = Workdir(true);
    std::map<std::string, std::string> all = env;
    all["PIM_FRAME_LOG"] = dir + "/frames.log";
    const e2e::Result r = RunIntro(dir, all, arguments);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Frame> frames = ReadLog(dir + "/frames.log");
    for (const Frame& f : frames) {
      auto it = straight_->find(f.number);
      if (it == straight_->end()) {
        ADD_FAILURE() << "frame " << f.number << " is not in the straight run";
        continue;
      }
      EXPECT_EQ(f.line, it->second) << "frame " << f.number;
    }
    return frames;
  }

  // The frames' pictures (display memory and colour table) against the straight
  // run's, both dumped anew.
  static void ComparePictures(const std::map<std::string, std::string>& env, const std::set<int>& numbers,
                              const std::vector<std::string>& arguments = {}) {
    const std::string list = Join(numbers);
    const std::string dir = Workdir(true), straightDir = Workdir(true);
    std::map<std::string, std::string> all = env;
    all["PIM_DUMP_FRAMES"] = list;
    ASSERT_EQ(RunIntro(dir, all, arguments).exitCode, 0);
    ASSERT_EQ(RunIntro(straightDir, {{"PIM_DUMP_FRAMES", list}}).exitCode, 0);
    for (int n : numbers) {
      const std::string name = "/frame-" + std::to_string(n) + ".png";
      std::vector<uint8_t> pixels, colours, straightPixels, straightColours;
      ASSERT_TRUE(e2e::ReadPalettePng(dir + name, &pixels, &colours)) << "frame " << n << " not dumped";
      ASSERT_TRUE(e2e::ReadPalettePng(straightDir + name, &straightPixels, &straightColours));
      EXPECT_TRUE(pixels == straightPixels) << "display memory of frame " << n;
      EXPECT_TRUE(colours == straightColours) << "colour table of frame " << n;
    }
  }

  static std::string* straightDir_;
  static std::map<int, std::string>* straight_;
};

std::string* Seek::straightDir_ = nullptr;
std::map<int, std::string>* Seek::straight_ = nullptr;

TEST_F(Seek, KeysGoWhereTheySayAndShowTheStraightRunsFrames) {
  // The intro: the band from about 2 s, the blocks from about 10.8 s, the glitch
  // from about 14 s, the end at 16.8 s. Each seek's jump in frames, at 70 a second.
  constexpr int kToStart = 0, kToEnd = 99999;
  struct Case {
    const char* script;
    std::vector<int> jumps;  // to - from of each jump, or kToStart, kToEnd
  };
  const Case cases[] = {
      {"3000:key=right", {70}},
      {"3000:key=right;3500:key=right;6000:key=pgdn", {70, 70, 350}},  // before the band, into the blocks
      {"12000:key=left", {-70}},                                       // back within the blocks
      {"15500:key=pgup", {-350}},                                      // from the glitch to before the blocks
      {"14500:down=lshift;14600:key=left;14700:up=lshift", {-350}},    // Shift+Left
      {"9000:down=rshift;9100:key=right;9200:up=rshift", {350}},       // into the glitch
      {"16000:key=home;17000:key=pgdn;17500:key=pgdn", {kToStart, 350, 350}},  // the start, then to the end
      {"15000:key=pgdn", {kToEnd}},                                            // past the end: the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::vector<Frame> frames = RunAndCompare({{"PIM_INPUT", c.script}});
    const auto jumps = Jumps(frames);
    ASSERT_EQ(jumps.size(), c.jumps.size());
    std::set<int> landed;
    for (size_t i = 0; i < jumps.size(); ++i) {
      const auto [from, to] = jumps[i];
      if (c.jumps[i] == kToStart)
        EXPECT_EQ(to, 0);
      else if (c.jumps[i] == kToEnd)
        EXPECT_NEAR(to, straight_->rbegin()->first, 3);
      else
        EXPECT_NEAR(to - from, c.jumps[i], 2) << "from frame " << from;
      landed.insert(to);
    }
    // The run ends where the straight run ends.
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().number, straight_->rbegin()->first);
    if (!landed.empty()) ComparePictures({{"PIM_INPUT", c.script}}, landed);
  }
}

TEST_F(Seek, FrameStepsBackAndOnLandOnTheFramesBeside) {
  // Paused at 5 s: two steps on, four back, one on; then on from there.
  const std::vector<Frame> frames =
      RunAndCompare({{"PIM_INPUT",
                      "5000:key=space;5100:key=.;5200:key=.;5300:key=,;5400:key=,;5500:key=,;"
                      "5600:key=,;5700:key=.;6000:key=space"}});
  const auto jumps = Jumps(frames);
  ASSERT_EQ(jumps.size(), 4u);
  const int paused = jumps[0].first;  // two steps on came before the first step back
  const std::vector<std::pair<int, int>> expected = {
      {paused, paused - 1}, {paused - 1, paused - 2}, {paused - 2, paused - 3}, {paused - 3, paused - 4}};
  EXPECT_EQ(jumps, expected);
  // The last step back's picture, then the step on from it.
  ComparePictures({{"PIM_INPUT",
                    "5000:key=space;5100:key=.;5200:key=.;5300:key=,;5400:key=,;5500:key=,;"
                    "5600:key=,;6000:key=space"}},
                  {paused - 4});
}

TEST_F(Seek, AStartTimeBeginsAtThatMomentOfTheStraightRun) {
  struct Case {
    std::vector<std::string> arguments;
    const char* environment;  // PIM_START, or null
    double seconds;
  };
  const Case cases[] = {
      {{"--start", "1"}, nullptr, 1}, {{"--start=5.5"}, nullptr, 5.5},
      {{}, "12.25", 12.25},           {{"--start", "14.6"}, "3", 14.6},  // the argument wins
      {{"--start", "0"}, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    std::map<std::string, std::string> env;
    if (c.environment) env["PIM_START"] = c.environment;
    const std::vector<Frame> frames = RunAndCompare(env, c.arguments);
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(Jumps(frames).empty());
    EXPECT_NEAR(frames.front().number, c.seconds * kFramesPerSecond, 1.5);
    EXPECT_EQ(frames.back().number, straight_->rbegin()->first);
    ComparePictures(env, {frames.front().number}, c.arguments);
  }
}

TEST_F(Seek, ABadStartTimeIsRefusedWithAMessage) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--start", "abc"}, ""},
      {{"--start=-2"}, ""},
      {{}, "soon"},
      {{"--frobnicate", "--start", "x"}, ""},
      {{"--start"}, ""}};
  for (const auto& [arguments, environment] : cases) {
    const std::string dir = Workdir(true);
    std::map<std::string, std::string> env;
    if (!environment.empty()) env["PIM_START"] = environment;
    const e2e::Result r = RunIntro(dir, env, arguments);
    EXPECT_EQ(r.exitCode, 6) << r.err;
    EXPECT_NE(r.err.find("VUNT: "), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << "nothing was started";
  }
}

}  // namespace
