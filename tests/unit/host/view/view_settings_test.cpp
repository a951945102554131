#include "host/view/view_settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_);
    fs::remove(Notes());
  }
  std::string Path() const { return (dir_ / "vunt" / "intro.conf").string(); }
  // A settings file as an earlier run left it: one choice made, the volume.
  bool SaveVolume(int volume) const {
    ViewSettingsStore store;
    store.Load(Path(), "intro");
    store.SetVolume(volume);
    return store.Save();
  }
  fs::path Notes() const { return dir_.string() + ".stderr"; }

  struct Ended {
    int status;        // the child's wait status
    std::string note;  // what it wrote to standard error
  };
  // Runs `body` in a child process (its return value the exit code), standard error
  // kept. A read that waits for ever is ended by an alarm; one that never ends by the
  // memory limit (not under a sanitizer, which reserves its own memory).
  template <typename F>
  Ended InChild(F body) const {
    const int notes = open(Notes().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(notes, 2);
      alarm(10);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      const rlimit memory{1u << 30, 1u << 30};
      setrlimit(RLIMIT_AS, &memory);
#endif
      int code = 125;
      try {  // nothing thrown may reach the test runner's copy in this process
        code = body();
      } catch (...) {
      }
      _exit(code);
    }
    close(notes);
    int status = 0;
    waitpid(pid, &status, 0);
    return {status, ReadAll(Notes())};
  }
  fs::path dir_;
};

bool ExitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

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

TEST_F(ViewSettingsTest, ADamagedLineIsNamedAndNothingIsHalfRead) {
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
}

// Whatever is there that cannot be read as settings is ignored with one note, read
// no further than the limit, and kept: a choice made in that run is not written
// over it (through a link, over the file the link leads to).
TEST_F(ViewSettingsTest, WhatIsNotASettingsFileIsIgnoredWithANoteAndKept) {
  const std::string comments = "# " + std::string(64 * 1024, '-') + "\n";
  const std::string damaged = "scale = fill\ncrt = sometimes\n";
  const fs::path own = dir_ / "notes.txt";
  struct Case {
    const char* what;
    const char* why;
    std::function<void()> make, checkKept;
  } cases[] = {
      // Opening it would wait for a writer.
      {"a FIFO", "it is not a regular file", [&] { ASSERT_EQ(mkfifo(Path().c_str(), 0644), 0); },
       [&] { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(Path()))); }},
      {"a link to /dev/zero", "it is not a regular file", [&] { fs::create_symlink("/dev/zero", Path()); },
       [&] { EXPECT_EQ(fs::read_symlink(Path()), "/dev/zero"); }},
      // Valid, but no real one is that large.
      {"comments over 64 KB", "it is larger than 64 KB", [&] { std::ofstream(Path()) << comments; },
       [&] { EXPECT_TRUE(ReadAll(Path()) == comments); }},
      {"4 GB, never read", "it is larger than 64 KB",
       [&] {
         std::ofstream(Path()).close();
         fs::resize_file(Path(), 4ull << 30);
       },
       [&] { EXPECT_EQ(fs::file_size(Path()), 4ull << 30); }},
      {"a damaged file", "line 2 is damaged", [&] { std::ofstream(Path()) << damaged; },
       [&] { EXPECT_EQ(ReadAll(Path()), damaged); }},
      {"a link to the user's own text", "line 1 is damaged",
       [&] {
         std::ofstream(own) << "My own words.\n";
         fs::create_symlink(own, Path());
       },
       [&] {
         EXPECT_TRUE(fs::is_symlink(Path()));
         EXPECT_EQ(ReadAll(own), "My own words.\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "vunt");
    c.make();
    const Ended run = InChild([&] {
      ViewSettingsStore store;
      store.Load(Path(), "intro");
      if (!(store.Get() == ViewSettings{})) return 2;  // nothing half-read
      store.SetVolume(37);
      store.SetScaleMode(scale::ScaleMode::kFill);
      return store.Save() ? 0 : 1;
    });
    EXPECT_TRUE(ExitedWith(run.status, 0)) << "wait status " << run.status;
    EXPECT_EQ(run.note, "intro: ignoring the settings file " + Path() + ": " + c.why +
                            "; this run's choices are not saved\n");
    c.checkKept();
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "vunt"), {}), 1) << "nothing beside it";
  }
}

// A settings file that is a link stays one: the file it leads to is made anew beside
// itself and renamed over (a new inode), never rewritten in place.
TEST_F(ViewSettingsTest, AWriteThroughALinkReplacesTheFileItLeadsTo) {
  fs::create_directories(dir_ / "vunt");
  fs::create_directories(dir_ / "kept");
  const fs::path target = dir_ / "kept" / "intro.conf";
  std::ofstream(target) << "volume = 30\n";
  fs::create_symlink("../kept/intro.conf", Path());
  struct stat before {};
  ASSERT_EQ(stat(target.c_str(), &before), 0);
  ViewSettingsStore store;
  store.Load(Path(), "intro");
  EXPECT_EQ(store.Get().volume, 30);
  store.SetMuted(true);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(fs::read_symlink(Path()), "../kept/intro.conf");
  const std::string text = ReadAll(target);
  EXPECT_NE(text.find("volume = 30\n"), std::string::npos) << text;
  EXPECT_NE(text.find("mute = on\n"), std::string::npos) << text;
  struct stat after {};
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "kept"), {}), 1) << "a temporary file is left";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "vunt"), {}), 1);
}

// The size is written only once there is one: a program without a window (the
// headless host) saves its volume with no window line, and the mode's own size
// (Alt+1, 0x0) takes the line away again.
TEST_F(ViewSettingsTest, AWindowSizeIsWrittenOnlyWhenThereIsOne) {
  ViewSettingsStore store;
  store.Load(Path(), "intro");
  store.SetVolume(30);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadAll(Path()).find("window"), std::string::npos) << ReadAll(Path());
  store.SetWindow(1280, 960, false);
  ASSERT_TRUE(store.Save());
  EXPECT_NE(ReadAll(Path()).find("\nwindow = 1280x960\n"), std::string::npos) << ReadAll(Path());
  store.SetWindow(0, 0, false);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(ReadAll(Path()).find("window"), std::string::npos) << ReadAll(Path());
}

// The settings folder cannot be made under a folder the user may not write to: the
// note gives that reason, not the missing folder's.
TEST_F(ViewSettingsTest, AFolderThatCannotBeMadeSaysWhy) {
  fs::create_directories(dir_);
  fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
  const Ended run = InChild([&] {
    // Root may write anywhere: the child gives that up.
    if (geteuid() == 0 && setuid(65534) != 0) return 3;
    ViewSettingsStore store;
    store.Load(Path(), "intro");
    store.SetVolume(37);
    return store.Save() ? 0 : 1;
  });
  EXPECT_TRUE(ExitedWith(run.status, 1)) << "wait status " << run.status;
  EXPECT_EQ(run.note, "intro: cannot save the settings file " + Path() + ": Permission denied\n");
  EXPECT_FALSE(fs::exists(dir_ / "vunt"));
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
  ASSERT_TRUE(SaveVolume(30));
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

// A choice made while the environment overrides that setting is the user's: it is
// saved when it differs from the file, even if it equals the override, and one
// equal to the file ends the override without writing anything.
TEST_F(ViewSettingsTest, AChoiceUnderAnOverrideSavesWhatTheUserChose) {
  ASSERT_TRUE(SaveVolume(30));
  setenv("PIM_SCALE", "stretch", 1);
  setenv("PIM_CRT", "on", 1);
  {
    ViewSettingsStore store;
    store.Load(Path(), "intro");
    store.SetScaleMode(scale::ScaleMode::kStretch);  // the override's value, not the file's
    store.SetCrt(false);                             // the file's value, not the override's
    EXPECT_EQ(store.Get().scaleMode, scale::ScaleMode::kStretch);
    EXPECT_FALSE(store.Get().crt);
    ASSERT_TRUE(store.Save());
  }
  unsetenv("PIM_SCALE");
  unsetenv("PIM_CRT");
  ViewSettingsStore next;
  next.Load(Path(), "intro");
  ViewSettings want;
  want.scaleMode = scale::ScaleMode::kStretch;
  want.volume = 30;
  EXPECT_EQ(next.Get(), want) << ReadAll(Path());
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
