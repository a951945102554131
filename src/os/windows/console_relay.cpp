// The console relay on Windows: the same pipe and reader thread as on the other
// systems, through the C library's descriptors. Standard output and error are
// binary here (no "\n" to "\r\n"), so that a redirection gets exactly the bytes the
// program wrote, as on Linux. A program started from Explorer has no standard
// output at all; it writes into NUL then, and the window's text screen still gets
// the text.
#include "os/console_relay.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

namespace os {
namespace {

struct Relay {
  RelayOptions options;
  int realFd = -1;
  int readFd = -1;
  std::FILE* realStream = nullptr;
  std::thread reader;
  int realErrFd = -1, errReadFd = -1;
  std::thread errReader;
  std::atomic<bool> errorsToScreen{true};
  std::atomic<int> outError{0};
  std::mutex mutex;
  std::string forScreen;
  bool running = false;
  UINT consoleCodePage = 0;  // the console's own, put back at the end
};

Relay g_relay;

int WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    const int done = _write(fd, data, static_cast<unsigned>(count));
    if (done < 0) return errno;
    data += done;
    count -= static_cast<size_t>(done);
  }
  return 0;
}

void ReadLoop() {
  char buffer[4096];
  for (;;) {
    const int got = _read(g_relay.readFd, buffer, sizeof buffer);
    if (got <= 0) break;
    const auto count = static_cast<size_t>(got);
    const int error = WriteAll(g_relay.realFd, buffer, count);
    if (error != 0 && g_relay.outError == 0) g_relay.outError = error;
    if (g_relay.options.forTextScreen) {
      std::lock_guard lock(g_relay.mutex);
      g_relay.forScreen.append(buffer, count);
    }
  }
}

void ErrorReadLoop() {
  char buffer[4096];
  for (;;) {
    const int got = _read(g_relay.errReadFd, buffer, sizeof buffer);
    if (got <= 0) break;
    const auto count = static_cast<size_t>(got);
    WriteAll(g_relay.realErrFd, buffer, count);
    if (g_relay.errorsToScreen) {
      std::lock_guard lock(g_relay.mutex);
      g_relay.forScreen.append(buffer, count);
    }
  }
}

bool Divert(int fd, int* realFd, int* readFd) {
  int pipeFds[2];
  if (_pipe(pipeFds, 65536, _O_BINARY | _O_NOINHERIT) != 0) return false;
  const int real = _dup(fd);
  if (real < 0 || _dup2(pipeFds[1], fd) < 0) {
    if (real >= 0) _close(real);
    _close(pipeFds[0]);
    _close(pipeFds[1]);
    return false;
  }
  _close(pipeFds[1]);
  _setmode(real, _O_BINARY);
  *realFd = real;
  *readFd = pipeFds[0];
  return true;
}

// Gives the stream a descriptor (NUL when the process has none) in binary mode.
void Prepare(std::FILE* stream, DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || _get_osfhandle(_fileno(stream)) < 0)
    (void)std::freopen("NUL", "wb", stream);
  _setmode(_fileno(stream), _O_BINARY);
}

}  // namespace

void ShowErrorsOnScreen(bool show) { g_relay.errorsToScreen = show; }

bool StdoutIsTerminal() {
  DWORD mode;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))), &mode) != 0;
}

bool LocaleIsUtf8() { return GetConsoleOutputCP() == CP_UTF8; }

// A console is switched to code page 437 while the program runs (StartStdoutRelay),
// so the bytes pass unchanged.
std::string Cp437ForTerminal(const char* bytes, size_t count) { return std::string(bytes, count); }

void StartStdoutRelay(RelayOptions options) {
  if (g_relay.running) return;
  std::fflush(stdout);
  std::cout.flush();
  std::fflush(stderr);
  Prepare(stdout, STD_OUTPUT_HANDLE);
  Prepare(stderr, STD_ERROR_HANDLE);
  if (options.terminalCharset && StdoutIsTerminal()) {
    g_relay.consoleCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(437);
  }
  if (!options.forTextScreen) return;  // nothing to convert: the bytes go out as they are
  int realFd = -1, readFd = -1;
  if (!Divert(_fileno(stdout), &realFd, &readFd)) return;
  g_relay.options = options;
  g_relay.realFd = realFd;
  g_relay.readFd = readFd;
  g_relay.running = true;
  // Windows' C library buffers a line as a whole buffer: unbuffered instead, so that
  // lines reach the screen as they are written.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  g_relay.reader = std::thread(ReadLoop);
  if (Divert(_fileno(stderr), &g_relay.realErrFd, &g_relay.errReadFd))
    g_relay.errReader = std::thread(ErrorReadLoop);
}

void FinishStdoutRelay() {
  if (g_relay.consoleCodePage != 0) {
    std::fflush(stdout);
    SetConsoleOutputCP(g_relay.consoleCodePage);
    g_relay.consoleCodePage = 0;
  }
  if (!g_relay.running) return;
  std::cout.flush();
  std::fflush(stdout);
  _dup2(g_relay.realFd, _fileno(stdout));
  g_relay.reader.join();
  _close(g_relay.readFd);
  if (g_relay.errReader.joinable()) {
    std::fflush(stderr);
    _dup2(g_relay.realErrFd, _fileno(stderr));
    g_relay.errReader.join();
    _close(g_relay.errReadFd);
    _close(g_relay.realErrFd);
    g_relay.realErrFd = -1;
  }
  g_relay.running = false;
}

bool StdoutRelayed() { return g_relay.running; }

int StdoutRelayError() { return g_relay.outError; }

int RealStdoutFd() { return g_relay.realFd >= 0 ? g_relay.realFd : _fileno(stdout); }

std::FILE* RealStdoutStream() {
  if (g_relay.realFd < 0) return stdout;
  if (!g_relay.realStream) g_relay.realStream = _fdopen(_dup(g_relay.realFd), "wb");
  return g_relay.realStream ? g_relay.realStream : stdout;
}

std::string TakeRelayedText() {
  std::lock_guard lock(g_relay.mutex);
  std::string text;
  text.swap(g_relay.forScreen);
  return text;
}

}  // namespace os
