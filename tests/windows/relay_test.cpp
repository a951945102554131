// The console relay on Windows: a redirection gets exactly the bytes the program
// wrote (no "\r" before "\n", nothing lost or added), and the window's text screen
// gets them too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "os/console_relay.h"

namespace {

// Standard output into a temporary file for the duration of `body`; the file's bytes.
template <typename Body>
std::string CaptureStdout(Body body) {
  wchar_t dir[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, L"rly", 0, name);
  std::fflush(stdout);
  const int saved = _dup(_fileno(stdout));
  const int file = _wopen(name, _O_WRONLY | _O_TRUNC | _O_BINARY);
  _dup2(file, _fileno(stdout));
  _close(file);
  body();
  std::fflush(stdout);
  _dup2(saved, _fileno(stdout));
  _close(saved);
  std::string bytes;
  if (std::FILE* f = _wfopen(name, L"rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  DeleteFileW(name);
  return bytes;
}

const std::string kBytes("Om 5 Minuter\n[L\x84s]\r\nend\x1A\xFF\0tail\n", 31);

TEST(ConsoleRelay, ARedirectionGetsTheExactBytesAndTheTextScreenToo) {
  std::string onScreen;
  const std::string out = CaptureStdout([&] {
    os::StartStdoutRelay({.forTextScreen = true});
    ASSERT_TRUE(os::StdoutRelayed());
    std::fwrite(kBytes.data(), 1, 20, stdout);
    std::cout << kBytes.substr(20) << std::flush;
    os::FinishStdoutRelay();
    onScreen = os::TakeRelayedText();
  });
  EXPECT_EQ(out, kBytes);
  EXPECT_EQ(onScreen, kBytes);
  EXPECT_EQ(os::StdoutRelayError(), 0);
}

TEST(ConsoleRelay, WithoutTheTextScreenTheBytesStillGoOutUnchanged) {
  const std::string out = CaptureStdout([&] {
    os::StartStdoutRelay({});
    std::fwrite(kBytes.data(), 1, kBytes.size(), stdout);
    os::FinishStdoutRelay();
  });
  EXPECT_EQ(out, kBytes);
}

}  // namespace
