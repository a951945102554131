#include "os/console_relay.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

#include "os/cp437.h"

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
    const ssize_t done = write(fd, data, count);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;  // the reader went away, the disk is full: the bytes have nowhere to go
    }
    data += done;
    count -= static_cast<size_t>(done);
  }
  return 0;
}

void ReadLoop() {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(g_relay.readFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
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
    const ssize_t got = read(g_relay.errReadFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    const auto count = static_cast<size_t>(got);
    WriteAll(g_relay.realErrFd, buffer, count);
    if (g_relay.errorsToScreen) {
      std::lock_guard lock(g_relay.mutex);
      g_relay.forScreen.append(buffer, count);
    }
  }
}

// Puts a pipe on descriptor fd; *realFd gets the original, *readFd our end.
bool Divert(int fd, int* realFd, int* readFd) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  const int real = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (real < 0 || dup2(pipeFds[1], fd) < 0) {
    if (real >= 0) close(real);
    close(pipeFds[0]);
    close(pipeFds[1]);
    return false;
  }
  close(pipeFds[1]);
  *realFd = real;
  *readFd = pipeFds[0];
  return true;
}

}  // namespace

void ShowErrorsOnScreen(bool show) { g_relay.errorsToScreen = show; }

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool LocaleIsUtf8() {
  // The program itself runs in the "C" locale; the terminal's is the environment's.
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = previous ? previous : "C";
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

std::string Cp437ForTerminal(const char* bytes, size_t count) {
  static const bool utf8 = LocaleIsUtf8();
  std::string text;
  AppendCp437AsUtf8(bytes, count, &text);
  if (utf8) return text;
  // Another character set: let iconv find the nearest characters.
  static std::string codeset = [] {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_CTYPE, "");
    std::string name = nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, saved.c_str());
    return name;
  }();
  iconv_t cd = iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(bytes, count);
  std::string out;
  char* in = text.data();
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char buffer[256];
    char* o = buffer;
    size_t outLeft = sizeof buffer;
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      out.push_back('?');  // skip one whole UTF-8 character
      do {
        ++in;
        --inLeft;
      } while (inLeft > 0 && (static_cast<uint8_t>(*in) & 0xC0) == 0x80);
    }
  }
  iconv_close(cd);
  return out;
}

void StartStdoutRelay(RelayOptions options) {
  if (g_relay.running || (!options.terminalCharset && !options.forTextScreen)) return;
  (void)Cp437ForTerminal("", 0);  // reads the locale here, not on the reader thread
  std::fflush(stdout);
  std::cout.flush();
  int realFd = -1, readFd = -1;
  if (!Divert(STDOUT_FILENO, &realFd, &readFd)) return;  // no relay: output goes out unchanged
  g_relay.options = options;
  g_relay.realFd = realFd;
  g_relay.readFd = readFd;
  g_relay.running = true;
  // Lines reach the screen as they are finished, as they did on the terminal.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  g_relay.reader = std::thread(ReadLoop);
  if (options.forTextScreen) {
    std::fflush(stderr);
    if (Divert(STDERR_FILENO, &g_relay.realErrFd, &g_relay.errReadFd))
      g_relay.errReader = std::thread(ErrorReadLoop);
  }
}

void FinishStdoutRelay() {
  if (!g_relay.running) return;
  std::cout.flush();
  std::fflush(stdout);
  // Closing our write end (descriptor 1) lets the reader see the end of the pipe.
  dup2(g_relay.realFd, STDOUT_FILENO);
  g_relay.reader.join();
  close(g_relay.readFd);
  if (g_relay.errReader.joinable()) {
    std::fflush(stderr);
    dup2(g_relay.realErrFd, STDERR_FILENO);
    g_relay.errReader.join();
    close(g_relay.errReadFd);
    close(g_relay.realErrFd);
    g_relay.realErrFd = -1;
  }
  g_relay.running = false;
}

bool StdoutRelayed() { return g_relay.running; }

int StdoutRelayError() { return g_relay.outError; }

int RealStdoutFd() { return g_relay.realFd >= 0 ? g_relay.realFd : STDOUT_FILENO; }

std::FILE* RealStdoutStream() {
  if (g_relay.realFd < 0) return stdout;
  if (!g_relay.realStream) g_relay.realStream = fdopen(dup(g_relay.realFd), "w");
  return g_relay.realStream ? g_relay.realStream : stdout;
}

std::string TakeRelayedText() {
  std::lock_guard lock(g_relay.mutex);
  std::string text;
  text.swap(g_relay.forScreen);
  return text;
}

}  // namespace os
