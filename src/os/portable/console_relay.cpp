// The console relay, the same on every system with pipes and threads: a pipe on
// descriptor 1 (and 2 while the text screen is in the window), read by threads of
// ours that pass the bytes on to the real output and keep them for the text screen.
// The system's part (the pipe, the descriptors, the console) is behind
// console_relay_system.h.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "os/console_relay.h"
#include "os/portable/console_relay_system.h"

namespace os {
namespace {

struct Relay {
  RelayOptions options;
  int realFd = -1;  // the real standard output, duplicated
  int readFd = -1;  // our end of the pipe
  std::FILE* realStream = nullptr;
  std::thread reader;
  // Standard error, relayed too while the text screen is in the window.
  int realErrFd = -1, errReadFd = -1;
  std::thread errReader;
  std::atomic<bool> errorsToScreen{true};
  std::atomic<int> outError{0};  // the first failed write to the real standard output
  std::mutex mutex;
  std::string forScreen;
  bool running = false;
};

Relay g_relay;

// 0, or the error number of the write that failed.
int WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    const long done = relay::Write(fd, data, count);
    if (done < 0) return errno;  // the reader went away, the disk is full: the bytes have nowhere to go
    data += done;
    count -= static_cast<size_t>(done);
  }
  return 0;
}

void ReadLoop() {
  char buffer[4096];
  for (;;) {
    const long got = relay::Read(g_relay.readFd, buffer, sizeof buffer);
    if (got <= 0) break;
    const auto count = static_cast<size_t>(got);
    int error = 0;
    if (g_relay.options.terminalCharset) {
      const std::string shown = Cp437ForTerminal(buffer, count);
      error = WriteAll(g_relay.realFd, shown.data(), shown.size());
    } else {
      error = WriteAll(g_relay.realFd, buffer, count);
    }
    if (error != 0 && g_relay.outError == 0) g_relay.outError = error;
    if (g_relay.options.forTextScreen) {
      std::lock_guard lock(g_relay.mutex);
      g_relay.forScreen.append(buffer, count);
    }
  }
}

// Standard error passes unchanged; it reaches the text screen as DOS showed it,
// except while a dialogue owns the screen.
void ErrorReadLoop() {
  char buffer[4096];
  for (;;) {
    const long got = relay::Read(g_relay.errReadFd, buffer, sizeof buffer);
    if (got <= 0) break;
    const auto count = static_cast<size_t>(got);
    WriteAll(g_relay.realErrFd, buffer, count);
    if (g_relay.errorsToScreen) {
      std::lock_guard lock(g_relay.mutex);
      g_relay.forScreen.append(buffer, count);
    }
  }
}

}  // namespace

void ShowErrorsOnScreen(bool show) { g_relay.errorsToScreen = show; }

void StartStdoutRelay(RelayOptions options) {
  if (g_relay.running || !relay::ReadyConsole(options)) return;
  int realFd = -1, readFd = -1;
  if (!relay::Divert(relay::StdoutFd(), &realFd, &readFd)) return;  // no relay: output goes out unchanged
  g_relay.options = options;
  g_relay.realFd = realFd;
  g_relay.readFd = readFd;
  g_relay.running = true;
  relay::LineBufferStdout();
  g_relay.reader = std::thread(ReadLoop);
  if (options.forTextScreen) {
    std::fflush(stderr);
    if (relay::Divert(relay::StderrFd(), &g_relay.realErrFd, &g_relay.errReadFd))
      g_relay.errReader = std::thread(ErrorReadLoop);
  }
}

void FinishStdoutRelay() {
  relay::RestoreConsole();
  if (!g_relay.running) return;
  std::cout.flush();
  std::fflush(stdout);
  // Closing our write end (descriptor 1) lets the reader see the end of the pipe.
  relay::PutBack(g_relay.realFd, relay::StdoutFd());
  g_relay.reader.join();
  relay::Close(g_relay.readFd);
  if (g_relay.errReader.joinable()) {
    std::fflush(stderr);
    relay::PutBack(g_relay.realErrFd, relay::StderrFd());
    g_relay.errReader.join();
    relay::Close(g_relay.errReadFd);
    relay::Close(g_relay.realErrFd);
    g_relay.realErrFd = -1;
  }
  g_relay.running = false;
}

bool StdoutRelayed() { return g_relay.running; }

int StdoutRelayError() { return g_relay.outError; }

int RealStdoutFd() { return g_relay.realFd >= 0 ? g_relay.realFd : relay::StdoutFd(); }

std::FILE* RealStdoutStream() {
  if (g_relay.realFd < 0) return stdout;
  if (!g_relay.realStream) g_relay.realStream = relay::StreamOn(g_relay.realFd);
  return g_relay.realStream ? g_relay.realStream : stdout;
}

std::string TakeRelayedText() {
  std::lock_guard lock(g_relay.mutex);
  std::string text;
  text.swap(g_relay.forScreen);
  return text;
}

}  // namespace os
