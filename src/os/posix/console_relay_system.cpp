// The console relay's system part on POSIX (portable/console_relay.cpp has the
// rest): pipes and descriptors, and the terminal's character set from the locale,
// reached through iconv when it is not UTF-8.
#include "os/console_relay.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "os/cp437.h"
#include "os/portable/console_relay_system.h"

namespace os {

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

namespace relay {

int StdoutFd() { return STDOUT_FILENO; }
int StderrFd() { return STDERR_FILENO; }

bool ReadyConsole(const RelayOptions& options) {
  if (!options.terminalCharset && !options.forTextScreen) return false;
  (void)Cp437ForTerminal("", 0);  // reads the locale here, not on the reader thread
  std::fflush(stdout);
  std::cout.flush();
  return true;
}

void RestoreConsole() {}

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

void PutBack(int realFd, int fd) { dup2(realFd, fd); }

void Close(int fd) { close(fd); }

long Read(int fd, char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = read(fd, buffer, size);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

long Write(int fd, const char* data, size_t count) {
  for (;;) {
    const ssize_t done = write(fd, data, count);
    if (done < 0 && errno == EINTR) continue;
    return done;
  }
}

// Lines reach the screen as they are finished, as they did on the terminal.
void LineBufferStdout() { std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ); }

std::FILE* StreamOn(int fd) { return fdopen(dup(fd), "w"); }

}  // namespace relay
}  // namespace os
