#include "os/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SafeWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/safe_file_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ / "PIM.CFG", std::ios::binary) << "the old settings";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Target() const { return (dir_ / "PIM.CFG").string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }
  // Runs `body` in a child process and returns its wait status.
  template <typename F>
  static int InChild(F body) {
    const pid_t pid = fork();
    if (pid == 0) {
      body();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
  // A child that opens a safe write of the target, writes part of it and is killed
  // before the rename; its wait status.
  int KillHalfWayThroughAWrite() const {
    return InChild([&] {
      os::SafeFile file;
      if (!file.Open(Target().c_str())) _exit(1);
      std::fputs("half", file.File());
      std::fflush(file.File());
      raise(SIGKILL);
    });
  }
  fs::path dir_;
};

TEST_F(SafeWrite, ReplacesTheFileOnlyWhenAllOfItIsWritten) {
  const std::string big(100'000, 'x');
  ASSERT_TRUE(os::WriteFileSafely(Target().c_str(), big.data(), big.size()));
  EXPECT_EQ(ReadAll(Target()), big);
  EXPECT_EQ(Names(), std::vector<std::string>{"PIM.CFG"});
}

// A file size limit makes the write fail part-way, as a full disk does.
TEST_F(SafeWrite, AWriteThatFailsPartWayKeepsTheOldFile) {
  for (size_t size : {size_t{28}, size_t{100'000}}) {
    SCOPED_TRACE(size);
    const int status = InChild([&] {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{10, 10};
      setrlimit(RLIMIT_FSIZE, &limit);
      const std::string bytes(size, 'n');
      errno = 0;
      const bool ok = os::WriteFileSafely(Target().c_str(), bytes.data(), bytes.size());
      _exit(!ok && errno == EFBIG ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write must fail with EFBIG";
    EXPECT_EQ(ReadAll(Target()), "the old settings");
    EXPECT_EQ(Names(), std::vector<std::string>{"PIM.CFG"}) << "no temporary file is left";
  }
}

TEST_F(SafeWrite, AKillBeforeTheRenameKeepsTheOldFileOrNone) {
  for (bool existing : {true, false}) {
    if (!existing) fs::remove(Target());
    const int status = KillHalfWayThroughAWrite();
    ASSERT_TRUE(WIFSIGNALED(status));
    if (existing)
      EXPECT_EQ(ReadAll(Target()), "the old settings");
    else
      EXPECT_FALSE(fs::exists(Target()));
  }
}

TEST_F(SafeWrite, ADiscardedFileLeavesNothing) {
  {
    os::SafeFile file;
    ASSERT_TRUE(file.Open(Target().c_str()));
    std::fputs("never committed", file.File());
  }
  EXPECT_EQ(ReadAll(Target()), "the old settings");
  EXPECT_EQ(Names(), std::vector<std::string>{"PIM.CFG"});
}

// Makes `name` look last written `seconds` ago.
void Age(const fs::path& name, int seconds) {
  const timespec when[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << name;
}

// What a kill half-way leaves is removed by the next write of the same file, once
// it is over a minute old; the programs write by relative name.
TEST_F(SafeWrite, TheNextWriteRemovesWhatAKilledWriteLeft) {
  const int status = KillHalfWayThroughAWrite();
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 2u);
  const std::string leftover = names[0] == "PIM.CFG" ? names[1] : names[0];
  EXPECT_EQ(leftover.rfind(".PIM.CFG.", 0), 0u) << leftover;

  // Still fresh: it could be another program's write in progress.
  ASSERT_TRUE(os::WriteFileSafely(Target().c_str(), "new", 3));
  EXPECT_TRUE(fs::exists(dir_ / leftover));

  Age(dir_ / leftover, 61);
  const int written = InChild([&] {
    if (chdir(dir_.c_str()) != 0 || !os::WriteFileSafely("PIM.CFG", "newer", 5)) _exit(1);
  });
  ASSERT_TRUE(WIFEXITED(written) && WEXITSTATUS(written) == 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"PIM.CFG"});
  EXPECT_EQ(ReadAll(Target()), "newer");
}

// Nothing that could be anything but an old leftover of this very file is touched.
TEST_F(SafeWrite, OnlyOldPlainLeftoversOfTheSameFileAreRemoved) {
  std::ofstream(dir_ / "other", std::ios::binary) << "linked to";
  struct Case {
    const char* name;
    const char* kind;  // "file", "link" (to "other"), "dir", "foreign" (another user's file)
    bool removed;
  };
  const Case cases[] = {
      {".PIM.CFG.a1B2c3", "file", true},
      {".PIM.CFG.ZZZZZZ", "file", true},
      {".PIM.CFG.a1B2c", "file", false},  // not six letters
      {".PIM.CFG.a1B2c3d", "file", false},
      {".PIM.CFG.a1-2c3", "file", false},  // not mkstemp's letters
      {"PIM.CFG.a1B2c3", "file", false},   // not hidden
      {".PIM.CFGXa1B2c3", "file", false},
      {".PIM.CF.a1B2c3", "file", false},  // another file's
      {".GALLERY.PAL.a1B2c3", "file", false},
      {".PIM.CFG.l1B2c3", "link", false},  // not a file this code made
      {".PIM.CFG.d1B2c3", "dir", false},
      {".PIM.CFG.f1B2c3", "foreign", false},
  };
  for (const Case& c : cases) {
    const fs::path p = dir_ / c.name;
    const std::string kind = c.kind;
    if (kind == "foreign" && geteuid() != 0) continue;  // only root can make another user's file
    if (kind == "file" || kind == "foreign") std::ofstream(p, std::ios::binary) << "x";
    if (kind == "link") fs::create_symlink("other", p);
    if (kind == "dir") fs::create_directory(p);
    if (kind == "foreign") {
      ASSERT_EQ(chown(p.c_str(), 65534, static_cast<gid_t>(-1)), 0);
    }
    Age(p, 3600);
  }
  ASSERT_TRUE(os::WriteFileSafely(Target().c_str(), "new", 3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = dir_ / c.name;
    if (std::string(c.kind) == "foreign" && geteuid() != 0) continue;
    EXPECT_EQ(!fs::exists(fs::symlink_status(p)), c.removed);
  }
  EXPECT_EQ(ReadAll(dir_ / "other"), "linked to");
  EXPECT_EQ(ReadAll(Target()), "new");
}

// A link stays a link: the file it leads to (a chain followed to its end, relative
// links from their own folder) is made anew beside itself and renamed over.
TEST_F(SafeWrite, AWriteThroughALinkReplacesTheFileItLeadsTo) {
  fs::create_directory(dir_ / "kept");
  fs::rename(Target(), dir_ / "kept" / "real");
  fs::create_symlink("real", dir_ / "kept" / "second");
  fs::create_symlink("kept/second", Target());
  struct stat before {};
  ASSERT_EQ(stat(Target().c_str(), &before), 0);
  ASSERT_TRUE(os::WriteFileSafely(Target().c_str(), "new", 3));
  EXPECT_EQ(fs::read_symlink(Target()), "kept/second");
  EXPECT_EQ(fs::read_symlink(dir_ / "kept" / "second"), "real");
  EXPECT_EQ(ReadAll(dir_ / "kept" / "real"), "new");
  struct stat after {};
  ASSERT_EQ(stat(Target().c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "kept"), {}), 2) << "a temporary file is left";
  // A link to a device is written in place as the device is.
  fs::remove(Target());
  fs::create_symlink("/dev/full", Target());
  errno = 0;
  EXPECT_FALSE(os::WriteFileSafely(Target().c_str(), "x", 1));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(fs::is_symlink(Target()));
}

TEST_F(SafeWrite, DevicesAreWrittenInPlaceNotReplaced) {
  ASSERT_TRUE(os::WriteFileSafely("/dev/null", "x", 1));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  errno = 0;
  EXPECT_FALSE(os::WriteFileSafely("/dev/full", "x", 1));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(SafeWrite, MissingDirectoryFailsWithItsReason) {
  errno = 0;
  EXPECT_FALSE(os::WriteFileSafely((dir_ / "nodir" / "PIM.CFG").c_str(), "x", 1));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
