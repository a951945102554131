/*
 * Checks WriteFileSafely and SafeFile in a scratch directory from mkdtemp that starts with PIM.CFG
 * holding known old bytes. Writes that must fail part-way, through a file size limit or a SIGKILL,
 * run in a child forked by InChild. The parent then inspects the directory: the target holds
 * either all the new bytes or the old ones, and Names shows that no temporary file is left. The
 * device and missing-directory cases check that errno carries the reason for a failure.
 */
#include "pc/safe_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather than a
    // literal.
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
      // _exit skips atexit handlers and stdio flushing, so the child does not tear down state it
      // shares with the parent through fork.
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
  fs::path dir_;
};

TEST_F(SafeWrite, ReplacesTheFileOnlyWhenAllOfItIsWritten) {
  const std::string big(100'000, 'x');
  ASSERT_TRUE(pc::WriteFileSafely(Target().c_str(), big.data(), big.size()));
  EXPECT_EQ(ReadAll(Target()), big);
  EXPECT_EQ(Names(), std::vector<std::string>{"PIM.CFG"});
}

// A file size limit makes the write fail part-way, as a full disk does.
TEST_F(SafeWrite, AWriteThatFailsPartWayKeepsTheOldFile) {
  for (size_t size : {size_t{28}, size_t{100'000}}) {
    SCOPED_TRACE(size);
    const int status = InChild([&] {
      // Past RLIMIT_FSIZE the kernel sends SIGXFSZ, which would kill the child; with it ignored,
      // the write fails with EFBIG.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{10, 10};
      setrlimit(RLIMIT_FSIZE, &limit);
      const std::string bytes(size, 'n');
      errno = 0;
      const bool ok = pc::WriteFileSafely(Target().c_str(), bytes.data(), bytes.size());
      // Exit status 0 means the call reported failure and errno was EFBIG.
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
    const int status = InChild([&] {
      pc::SafeFile file;
      if (!file.Open(Target().c_str())) _exit(1);
      std::fputs("half", file.File());
      std::fflush(file.File());
      // SIGKILL ends the child without running SafeFile's destructor, so nothing commits or cleans
      // up after the partial write.
      raise(SIGKILL);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    if (existing)
      EXPECT_EQ(ReadAll(Target()), "the old settings");
    else
      EXPECT_FALSE(fs::exists(Target()));
  }
}

TEST_F(SafeWrite, ADiscardedFileLeavesNothing) {
  {
    pc::SafeFile file;
    ASSERT_TRUE(file.Open(Target().c_str()));
    std::fputs("never committed", file.File());
  }
  EXPECT_EQ(ReadAll(Target()), "the old settings");
  EXPECT_EQ(Names(), std::vector<std::string>{"PIM.CFG"});
}

TEST_F(SafeWrite, DevicesAreWrittenInPlaceNotReplaced) {
  // /dev/null is still a character device afterwards, so it was written in place and not replaced
  // by a renamed file.
  ASSERT_TRUE(pc::WriteFileSafely("/dev/null", "x", 1));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  errno = 0;
  // /dev/full fails every write with ENOSPC, and that errno must reach the caller.
  EXPECT_FALSE(pc::WriteFileSafely("/dev/full", "x", 1));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(SafeWrite, MissingDirectoryFailsWithItsReason) {
  errno = 0;
  EXPECT_FALSE(pc::WriteFileSafely((dir_ / "nodir" / "PIM.CFG").c_str(), "x", 1));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
