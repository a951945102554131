#include "host/web/web_host.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "host/watch/notices.h"
#include "host/web/page_controls.h"
#include "os/console_relay.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace host {
namespace {

// Events are taken in at least this often while a wait yields to the browser.
constexpr pc::Nanoseconds kLongestYield = 16'000'000;
// The browser's timeouts count whole milliseconds.
constexpr pc::Nanoseconds kShortestSleep = 1'000'000;

}  // namespace

WebHost::WebHost()
    : SdlHost({
          // The canvas keeps the mode's own pixels (640x480 or 720x400); the page
          // scales it with CSS.
          .windowFlags = 0,
          // SDL's page framebuffer: a 2D canvas filled with putImageData. The frames
          // are converted on the CPU in any case, and the canvas's pixels stay
          // readable.
          .presentPath = PresentPath::kSurface,
          // The page's audio runs on the same thread as the program: longer buffers
          // ride out a frame's work without gaps.
          .audioBufferFrames = 2048,
          // The canvas is the text screen's own 720x400; the page gives it its shape.
          .textAtFourByThree = false,
          // A page has no terminal: text mode is on the canvas.
          .makeTerminal = nullptr,
      }) {}

bool WebHost::Start(std::string* error) {
  // A page has one thread: the timer's callbacks run inside Idle().
  pc::ResetMachine({.timerThread = false});
  // emscripten's file system starts with a umask of 0777: a file written with the
  // mode "as fopen would give it" would then be unreadable to the program itself.
  umask(022);
  os::StartStdoutRelay({});
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = std::string("cannot start SDL: ") + SDL_GetError();
    return false;
  }
  // The page's build embeds the console fonts; should they be unreadable all the
  // same, text mode stays black and what the program prints is still in the box
  // under the canvas.
  std::string fontError;
  if (!text_.SetUpInWindow(&fontError))
    std::fprintf(stderr, "%s; text mode cannot be shown\n", fontError.c_str());
  // SDL takes keys from the whole page (its default), so they reach the program
  // wherever the focus is; nothing needs a click into the canvas first.
  OpenWindow();
  if (!window_.IsOpen()) {
    *error = std::string("cannot draw on the page: ") + SDL_GetError();
    return false;
  }
  StartPageControls();
  return true;
}

WebHost::~WebHost() { SaveSettings(); }

std::unique_ptr<pc::Host> CreateWebHost(std::string* error) {
  auto web = std::make_unique<WebHost>();
  if (!web->Start(error)) return nullptr;
  return web;
}

void WebHost::ModeSet(uint16_t mode) {
  // The canvas stays in every mode and takes its size.
  if (text_.InWindow()) {
    SdlHost::ModeSet(mode);
  } else {
    window_.Redraw();
    blankShown_ = false;
  }
  SaveSettings();
}

void WebHost::Present() {
  if (!window_.IsOpen()) return;
  if (text_.InWindow() || pc::GraphicsMode()) {
    SdlHost::Present();
    return;
  }
  if (blankShown_) return;
  blankShown_ = true;
  if (SDL_Surface* surface = SDL_GetWindowSurface(window_.Handle())) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_.Handle());
  }
}

void WebHost::WaitUntil(pc::Nanoseconds deadline) {
  const pc::Nanoseconds wait = std::clamp<pc::Nanoseconds>(deadline - pc::Now(), 0, kLongestYield);
  if (wait > 0 && wait < kShortestSleep) {
    // A timeout wakes no sooner than 4 ms once timeouts nest (each wake here is
    // one): the last part of a wait, under a millisecond, is waited out on the
    // clock, so that retrace edges and periods are seen on time, not up to 4 ms late.
    while (pc::Now() < deadline) {
    }
  } else {
    // Yields to the browser (events, audio, painting) and comes back here. The
    // browser wakes it a little after the whole milliseconds asked for: rounded
    // down, the wait ends close to its deadline, and the rest is waited out above.
    emscripten_sleep(static_cast<unsigned>(wait / kShortestSleep));
  }
  lastWake_ = pc::Now();
}

bool WebHost::OpenTextConsole(std::string* error) {
  // Keys reach the BIOS keyboard buffer through the keyboard's own interrupt
  // handler; the text screen is shown on the canvas.
  if (text_.InWindow()) return SdlHost::OpenTextConsole(error);
  return true;
}

void WebHost::CloseTextConsole() {
  SdlHost::CloseTextConsole();
  SaveSettings();
}

void WebHost::Finish() {
  // What the program printed last goes on the text screen and is drawn once more.
  // Unlike the desktop's window nothing waits for a key: the canvas keeps the last
  // picture after the program has ended (page.js puts it back once SDL has let go
  // of the canvas, which leaves it empty).
  os::FinishStdoutRelay();
  if (text_.InWindow()) text_.TakeConsoleOutput();
  if (!window_.IsOpen()) return;
  // This runs from the exit handlers, which emscripten calls outside the program's
  // own stack: a yield here (SDL yields after each present) would never come back.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
  // This picture stays on the canvas for good: a notice would never fade from it.
  watch::ClearNotices();
  window_.Redraw();
  Present();
  // clang-format off
  EM_ASM({
    var canvas = Module['canvas'];
    if (!canvas || !canvas.width || !canvas.height) return;
    try {
      Module['pimLastPicture'] = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    } catch (e) {
      // A canvas that cannot be read back is simply not restored.
    }
  });
  // clang-format on
}

void WebHost::SaveSettings() {
  // clang-format off
  EM_ASM({
    if (typeof FS === 'undefined' || !FS.analyzePath(UTF8ToString($0)).exists) return;
    var saved = UTF8ToString($0) + '/PIM.CFG';
    var here = FS.analyzePath('PIM.CFG');
    var there = FS.analyzePath(saved);
    if (here.exists) {
      var bytes = FS.readFile('PIM.CFG');
      if (there.exists) {
        var old = FS.readFile(saved);
        if (old.length === bytes.length && old.every(function(b, i) { return b === bytes[i]; })) return;
      }
      FS.writeFile(saved, bytes);
    } else if (there.exists) {
      FS.unlink(saved);
    } else {
      return;
    }
    FS.syncfs(false, function(err) { if (err) console.warn('cannot keep PIM.CFG: ' + err); });
  }, kSavedDir);
  // clang-format on
}

}  // namespace host
