// The console relay's system part on Windows (portable/console_relay.cpp has the
// rest): the same pipe and reader thread as on the other systems, through the C
// library's descriptors. Standard output and error are binary here (no "\n" to
// "\r\n"), so that a redirection gets exactly the bytes the program wrote, as on
// Linux. A program started from Explorer has no standard output at all; it writes
// into NUL then, and the window's text screen still gets the text.
#include "os/console_relay.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "os/portable/console_relay_system.h"

namespace os {
namespace {

UINT g_consoleCodePage = 0;  // the console's own, put back at the end

// Gives the stream a descriptor (NUL when the process has none) in binary mode.
void Prepare(std::FILE* stream, DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || _get_osfhandle(_fileno(stream)) < 0)
    (void)std::freopen("NUL", "wb", stream);
  _setmode(_fileno(stream), _O_BINARY);
}

}  // namespace

bool StdoutIsTerminal() {
  DWORD mode;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))), &mode) != 0;
}

bool LocaleIsUtf8() { return GetConsoleOutputCP() == CP_UTF8; }

// A console is switched to code page 437 while the program runs (StartStdoutRelay),
// so the bytes pass unchanged.
std::string Cp437ForTerminal(const char* bytes, size_t count) { return std::string(bytes, count); }

namespace relay {

int StdoutFd() { return _fileno(stdout); }
int StderrFd() { return _fileno(stderr); }

// Both streams are made binary whatever the options; the pipe is only needed for
// the text screen, as there is nothing to convert.
bool ReadyConsole(const RelayOptions& options) {
  std::fflush(stdout);
  std::cout.flush();
  std::fflush(stderr);
  Prepare(stdout, STD_OUTPUT_HANDLE);
  Prepare(stderr, STD_ERROR_HANDLE);
  if (options.terminalCharset && StdoutIsTerminal()) {
    g_consoleCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(437);
  }
  return options.forTextScreen;
}

void RestoreConsole() {
  if (g_consoleCodePage != 0) {
    std::fflush(stdout);
    SetConsoleOutputCP(g_consoleCodePage);
    g_consoleCodePage = 0;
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

void PutBack(int realFd, int fd) { _dup2(realFd, fd); }

void Close(int fd) { _close(fd); }

long Read(int fd, char* buffer, size_t size) { return _read(fd, buffer, static_cast<unsigned>(size)); }

long Write(int fd, const char* data, size_t count) { return _write(fd, data, static_cast<unsigned>(count)); }

// Windows' C library buffers a line as a whole buffer: unbuffered instead, so that
// lines reach the screen as they are written.
void LineBufferStdout() { std::setvbuf(stdout, nullptr, _IONBF, 0); }

std::FILE* StreamOn(int fd) { return _fdopen(_dup(fd), "wb"); }

}  // namespace relay
}  // namespace os
