// The watcher's keys on the built intro, headless in virtual time: a pause shifts
// the run without changing it, frame steps go one tick at a time, F12 saves what
// the display shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intro_assets.h"
#include "palette_png.h"
#include "run_program.h"

namespace {

class WatcherKeys : public e2e::WithIntroAssets {
 protected:
  static e2e::Result RunIntro(const std::string& dir, std::map<std::string, std::string> env) {
    env["PIM_HOST"] = "headless";
    env["PIM_VIRTUAL_TIME"] = "1";
    // The watcher's choices are kept per user: here, beside the run.
    if (!env.count("XDG_CONFIG_HOME")) env["XDG_CONFIG_HOME"] = dir + "/config";
    return e2e::Run(PIM_PROGRAM, dir, env);
  }

  struct Picture {
    std::vector<uint8_t> pixels, colours;
    bool operator==(const Picture&) const = default;
  };
  static Picture Read(const std::string& path) {
    Picture p;
    EXPECT_TRUE(e2e::ReadPalettePng(path, &p.pixels, &p.colours)) << path;
    return p;
  }
};

// Frames across the reveal (band, blocks), the glitch and the last frames.
const char kDumped[] = "150,600,1000,1050,1150,1180";

TEST_F(WatcherKeys, APauseGivesTheSameFramesAsAStraightRun) {
  const std::string straight = Workdir(true);
  e2e::Result r =
      RunIntro(straight, {{"PIM_FRAME_LOG", straight + "/frames.log"}, {"PIM_DUMP_FRAMES", kDumped}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string log = e2e::ReadFile(straight + "/frames.log");
  ASSERT_FALSE(log.empty());

  // Pauses in the band, between the blocks, in the glitch, and several in one run.
  const char* const scripts[] = {
      "3000:key=space;5000:key=space",
      "12000:key=space;12500:key=space",
      "15000:key=space;18000:key=space",
      "1000:key=space;1001:key=space;8000:key=space;9000:key=space;16000:key=space;16040:key=space",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    const std::string dir = Workdir(true);
    r = RunIntro(
        dir, {{"PIM_FRAME_LOG", dir + "/frames.log"}, {"PIM_DUMP_FRAMES", kDumped}, {"PIM_INPUT", script}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Every frame's tick, music position, row and stage as in the straight run.
    EXPECT_EQ(e2e::ReadFile(dir + "/frames.log"), log);
    for (const char* frame : {"150", "600", "1000", "1050", "1150", "1180"}) {
      const std::string name = std::string("/frame-") + frame + ".png";
      EXPECT_TRUE(Read(dir + name) == Read(straight + name)) << "frame " << frame;
    }
  }
}

// Toggles that come together, 1 ms apart (one batch of input), each act: a pause
// and a resume, or a step back and a resume, end playing and the run goes to its end.
TEST_F(WatcherKeys, TwoTogglesInOneBatchEndPlaying) {
  const std::string straight = Workdir(true);
  e2e::Result r = RunIntro(straight, {{"PIM_FRAME_LOG", straight + "/frames.log"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string log = e2e::ReadFile(straight + "/frames.log");
  for (const char* script : {"2000:key=space;2001:key=space", "2000:key=,;2001:key=space",
                             "8000:key=,;8001:key=space;9000:key=space;9001:key=space"}) {
    SCOPED_TRACE(script);
    const std::string dir = Workdir(true);
    r = e2e::Run(PIM_PROGRAM, dir,
                 {{"PIM_HOST", "headless"},
                  {"PIM_VIRTUAL_TIME", "1"},
                  {"XDG_CONFIG_HOME", dir + "/config"},
                  {"PIM_FRAME_LOG", dir + "/frames.log"},
                  {"PIM_INPUT", script}},
                 30);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string frames = e2e::ReadFile(dir + "/frames.log");
    if (std::string(script).find(',') == std::string::npos) {
      EXPECT_EQ(frames, log) << "a pause and a resume shift nothing";
    } else {
      // A step back re-runs one frame: the run still ends on the straight run's last frame.
      const size_t last = frames.rfind('\n', frames.size() - 2),
                   straightLast = log.rfind('\n', log.size() - 2);
      EXPECT_EQ(frames.substr(last), log.substr(straightLast));
    }
  }
}

TEST_F(WatcherKeys, WhilePausedNoFrameTicksAndEscStillEndsTheRun) {
  // 70 frames a second: without the pause Esc at 13 s would end near frame 900.
  const std::string dir = Workdir(true);
  e2e::Result r =
      RunIntro(dir, {{"PIM_FRAME_LOG", dir + "/frames.log"}, {"PIM_INPUT", "3000:key=space;13000:key=esc"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string log = e2e::ReadFile(dir + "/frames.log");
  const size_t lastLine = log.rfind('\n', log.size() - 2);
  ASSERT_NE(lastLine, std::string::npos);
  const int lastFrame = std::stoi(log.substr(lastLine + 1));
  EXPECT_GT(lastFrame, 150);
  EXPECT_LT(lastFrame, 230);
}

TEST_F(WatcherKeys, FrameStepsGoOneTickOnAndScreenshotsShowTheDisplay) {
  // The glitch changes every frame (new streaks, a darker palette): dump a stretch
  // of it from a straight run, then pause in it and step.
  const std::string straight = Workdir(true);
  std::string frames;
  for (int f = 990; f <= 1080; ++f) frames += (frames.empty() ? "" : ",") + std::to_string(f);
  e2e::Result r =
      RunIntro(straight, {{"PIM_FRAME_LOG", straight + "/frames.log"}, {"PIM_DUMP_FRAMES", frames}});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const std::string dir = Workdir(true);
  r = RunIntro(dir, {{"PIM_FRAME_LOG", dir + "/frames.log"},
                     {"PIM_INPUT",
                      "15000:key=space;15200:key=f12;15400:key=.;15600:key=f12;15800:key=.;16000:key=.;"
                      "16200:key=f12;16400:key=space"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("Screenshot saved: ./VUNT-0003.png"), std::string::npos) << r.err;
  const Picture shots[] = {Read(dir + "/VUNT-0001.png"), Read(dir + "/VUNT-0002.png"),
                           Read(dir + "/VUNT-0003.png")};
  int first = -1;
  for (int f = 990; f <= 1077 && first < 0; ++f)
    if (Read(straight + "/frame-" + std::to_string(f) + ".png") == shots[0]) first = f;
  ASSERT_GE(first, 0) << "the paused screen is no frame of the straight run";
  EXPECT_TRUE(Read(straight + "/frame-" + std::to_string(first + 1) + ".png") == shots[1]) << "one step";
  EXPECT_TRUE(Read(straight + "/frame-" + std::to_string(first + 3) + ".png") == shots[2]) << "two more";
  // The steps are part of the same run: after them it goes on as before.
  EXPECT_EQ(e2e::ReadFile(dir + "/frames.log"), e2e::ReadFile(straight + "/frames.log"));
}

TEST_F(WatcherKeys, TheVolumeAndMuteChosenAreThereInTheNextRun) {
  const std::string dir = Workdir(true);
  const std::string conf = dir + "/config/vunt/VUNT.conf";
  e2e::Result r = RunIntro(dir, {{"PIM_INPUT", "6000:key=-;6100:key=-;6200:key=m;7000:key=esc"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string saved = e2e::ReadFile(conf);
  EXPECT_NE(saved.find("volume = 80\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("mute = on\n"), std::string::npos) << saved;
  // A run that changes nothing starts at the saved level and so leaves it as it was.
  r = RunIntro(dir, {{"PIM_INPUT", "3000:key=esc"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(e2e::ReadFile(conf), saved);
  // One step up from the saved level, unmuted by the step as in the window.
  r = RunIntro(dir, {{"PIM_INPUT", "6000:key==;7000:key=esc"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  saved = e2e::ReadFile(conf);
  EXPECT_NE(saved.find("volume = 90\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("mute = off\n"), std::string::npos) << saved;
}

}  // namespace
