// Standard output and error in the page. There are no pipes or threads here: the
// page gives emscripten's file system byte-wise devices for descriptors 1 and 2
// (Module.stdout and Module.stderr in page.js, from page_output.js), which keep
// what the program writes for the text screen in Module.pimConsole. The SDL host takes it from there while
// pumping events, as it takes the relay's bytes on the desktop.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "os/console_relay.h"
#include "os/cp437.h"

namespace os {
namespace {

// clang-format off
// The bytes kept for the text screen since the last call, into a buffer of ours
// (malloc'd, *size bytes); null when there are none.
EM_JS(char*, pim_take_console_bytes, (int* size), {
  var c = Module['pimConsole'];
  if (!c || !c.screen.length) return 0;
  var bytes = c.screen;
  c.screen = [];
  var buffer = _malloc(bytes.length);
  HEAPU8.set(bytes, buffer);
  HEAP32[size >> 2] = bytes.length;
  return buffer;
});

EM_JS(void, pim_errors_to_screen, (int show), {
  if (Module['pimConsole']) Module['pimConsole'].errorsToScreen = !!show;
});
// clang-format on

}  // namespace

void StartStdoutRelay(RelayOptions /*options*/) {
  // The page's devices do the work; lines reach the screen as they are finished.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}

void FinishStdoutRelay() {
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
}

bool StdoutRelayed() { return false; }
int RealStdoutFd() { return 1; }
std::FILE* RealStdoutStream() { return stdout; }

std::string TakeRelayedText() {
  int size = 0;
  char* bytes = pim_take_console_bytes(&size);
  if (!bytes) return {};
  std::string text(bytes, static_cast<size_t>(size));
  std::free(bytes);
  return text;
}

void ShowErrorsOnScreen(bool show) { pim_errors_to_screen(show ? 1 : 0); }

// The page's text goes to the canvas and, for the box under it, through the code
// page table of page_output.js: no locale is involved.
bool LocaleIsUtf8() { return true; }

std::string Cp437ForTerminal(const char* bytes, size_t count) {
  std::string text;
  AppendCp437AsUtf8(bytes, count, &text);
  return text;
}

}  // namespace os
