#include "host/view/view_settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ViewSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("view_settings_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    for (const char* v : {"PIM_SCALE", "PIM_TEXT_PIXELS", "PIM_CRT"}) unsetenv(v);
  }
  void TearDown() override {
    for (const char* v : {"PIM_SCALE", "PIM_TEXT_PIXELS", "PIM_CRT"}) unsetenv(v);
    fs::remove_all(dir_);
  }
  std::string Path() const { return (dir_ / "vunt" / "intro.conf").string(); }
  fs::path dir_;
};

TEST_F(ViewSettingsTest, ChoicesComeBackInTheNextRun) {
  ViewSettingsStore first;
  first.Load(Path(), "intro");  // no file yet: the defaults
  EXPECT_EQ(first.Get(), ViewSettings{});
  first.SetScaleMode(scale::ScaleMode::kFill);
  first.SetCrt(true);
  first.SetWindow(1280, 960, true);
  first.SetVolume(140);  // clamped
  first.SetMuted(true);
  ASSERT_TRUE(first.Save());  // also makes the missing folders
  ViewSettingsStore second;
  second.Load(Path(), "intro");
  ViewSettings want;
  want.scaleMode = scale::ScaleMode::kFill;
  want.crt = true;
  want.windowWidth = 1280;
  want.windowHeight = 960;
  want.fullscreen = true;
  want.volume = 100;
  want.muted = true;
  EXPECT_EQ(second.Get(), want);
}

TEST_F(ViewSettingsTest, DamagedFilesAreIgnoredWithOneNote) {
  struct Case {
    std::string text;
    const char* line;
  } cases[] = {
      {"scale = fill\ncrt\n", "line 2"},                    // no value
      {"scale = blurry\n", "line 1"},                       // unknown mode
      {"# ok\nwindow = 800by600\n", "line 2"},              // bad size
      {"volume = 101\n", "line 1"},                         // out of range
      {std::string("scale = \xff\x00\x01", 11), "line 1"},  // binary junk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.c_str());
    ViewSettings settings;
    settings.volume = 42;
    std::string why;
    EXPECT_FALSE(ParseViewSettings(c.text, &settings, &why));
    EXPECT_NE(why.find(c.line), std::string::npos) << why;
    EXPECT_EQ(settings.volume, 42);  // untouched
  }
  fs::create_directories(dir_ / "vunt");
  std::ofstream(Path()) << "scale = fill\ncrt = sometimes\n";
  testing::internal::CaptureStderr();
  ViewSettingsStore store;
  store.Load(Path(), "intro");
  const std::string note = testing::internal::GetCapturedStderr();
  EXPECT_EQ(store.Get(), ViewSettings{});  // nothing half-read
  EXPECT_EQ(note, "intro: ignoring the settings file " + Path() + ": line 2 is damaged\n");
}

TEST_F(ViewSettingsTest, UnknownKeysAndCommentsAreSkipped) {
  ViewSettings settings;
  std::string why;
  EXPECT_TRUE(
      ParseViewSettings("# c\n\n  future = 3  \r\nscale=whole\ntext_pixels = square\n", &settings, &why));
  EXPECT_EQ(settings.scaleMode, scale::ScaleMode::kWhole);
  EXPECT_TRUE(settings.squareTextPixels);
}

TEST_F(ViewSettingsTest, EnvironmentOverridesOneRunOnly) {
  {
    ViewSettingsStore store;
    store.Load(Path(), "intro");
    store.SetVolume(30);
    ASSERT_TRUE(store.Save());
  }
  setenv("PIM_SCALE", "stretch", 1);
  setenv("PIM_CRT", "on", 1);
  setenv("PIM_TEXT_PIXELS", "round", 1);
  testing::internal::CaptureStderr();
  ViewSettingsStore store;
  store.Load(Path(), "intro");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "intro: ignoring PIM_TEXT_PIXELS=round (not a known value)\n");
  EXPECT_EQ(store.Get().scaleMode, scale::ScaleMode::kStretch);
  EXPECT_TRUE(store.Get().crt);
  store.SetMuted(true);
  ASSERT_TRUE(store.Save());
  const std::string text = ReadAll(Path());
  EXPECT_NE(text.find("scale = sharp"), std::string::npos) << text;  // the override is not written
  EXPECT_NE(text.find("crt = off"), std::string::npos);
  EXPECT_NE(text.find("volume = 30"), std::string::npos);
  EXPECT_NE(text.find("mute = on"), std::string::npos);
}

// A disk that takes no more bytes (a file size limit makes every write fail as a
// full disk does): Save says so and the old file is kept whole.
TEST_F(ViewSettingsTest, AFullDiskKeepsTheOldFile) {
  ViewSettingsStore store;
  store.Load(Path(), "intro");
  store.SetScaleMode(scale::ScaleMode::kWhole);
  ASSERT_TRUE(store.Save());
  const std::string before = ReadAll(Path());
  store.SetScaleMode(scale::ScaleMode::kFill);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit none = old;
  none.rlim_cur = 0;
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  // Standard error into a pipe: a capture file could not be written either.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int oldStderr = dup(2);
  dup2(pipeEnds[1], 2);
  const bool saved = store.Save();
  dup2(oldStderr, 2);
  close(oldStderr);
  close(pipeEnds[1]);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  char buffer[512];
  const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
  close(pipeEnds[0]);
  const std::string note(buffer, got > 0 ? static_cast<size_t>(got) : 0);
  EXPECT_FALSE(saved);
  EXPECT_EQ(note.rfind("intro: cannot save the settings file " + Path() + ": ", 0), 0u) << note;
  EXPECT_EQ(ReadAll(Path()), before);
  EXPECT_TRUE(store.Save());  // still to be written once the disk has room
  EXPECT_NE(ReadAll(Path()).find("scale = fill"), std::string::npos);
}

TEST_F(ViewSettingsTest, PathFollowsTheConfigurationFolder) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = xdg ? xdg : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(ViewSettingsPath("gallery"), "/tmp/cfg/vunt/gallery.conf");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the standard says
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(ViewSettingsPath("a/b"), "/home/u/.config/vunt/a_b.conf");
  if (xdg)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace host
