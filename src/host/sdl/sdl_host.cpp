#include "host/sdl/sdl_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/choice/text_choice.h"
#include "host/sdl/display_errors.h"
#include "host/sdl/driver_choice.h"
#include "host/watch/notices.h"
#include "os/console_relay.h"

namespace host {
namespace {

// Keys and the pointer are taken in at least this often while a wait sleeps.
constexpr pc::Nanoseconds kInputPoll = 5'000'000;
constexpr pc::Nanoseconds kWindowWaitCap = 50'000'000;

}  // namespace

SdlHost::SdlHost(const SdlHostSettings& settings)
    : window_(settings.windowFlags, settings.presentPath, settings.textAtFourByThree, text_),
      input_(window_),
      audio_(settings.audioBufferFrames),
      makeTerminal_(settings.makeTerminal) {}

bool SdlHost::Start(std::string* error) {
  WatchDisplayErrors();
  SkipUnreachableVideoDrivers();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = std::string("cannot start SDL: ") + SDL_GetError();
    return false;
  }
  // With no display SDL falls back to an off-screen driver without complaint.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    *error = "no display found (set DISPLAY or WAYLAND_DISPLAY, or run with PIM_HOST=headless)";
    SDL_Quit();
    return false;
  }
  TextChoice choice;
  if (!ChooseTextPlace(&choice, error)) {
    SDL_Quit();
    return false;
  }
  if (!choice.note.empty()) std::fprintf(stderr, "%s\n", choice.note.c_str());
  if (makeTerminal_) console_ = makeTerminal_();
  if (choice.place == TextPlace::kWindow) {
    std::string fontError;
    if (!text_.SetUpInWindow(&fontError)) {
      // A font the user chose that cannot be used, with no terminal to fall back on,
      // is said once, before anything else could fail for want of text mode.
      const char* font = std::getenv("PIM_FONT");
      if (font && *font && !choice.terminalUsable) {
        *error = fontError;
        SDL_Quit();
        return false;
      }
      // Never a blank window: without glyphs text mode goes to the terminal, or,
      // with none, the set-up screen explains that it cannot be shown.
      std::fprintf(stderr, "%s; text mode %s\n", fontError.c_str(),
                   choice.terminalUsable ? "stays in the terminal" : "cannot be shown");
    }
  }
  if (text_.InWindow()) OpenWindow();
  return true;
}

SdlHost::~SdlHost() {
  CloseAudio();
  CloseTextConsole();
  window_.Close();
  if (!DisplayLost()) SDL_Quit();
}

void SdlHost::ModeSet(uint16_t mode) {
  const bool wasText = text_.TextMode();
  text_.SetMode(mode == 0x0003);
  if (!text_.TextMode()) watch::MarkGraphicsStart(pc::Now());
  if (text_.TextMode() && !text_.InWindow()) {
    window_.Close();
    return;
  }
  if (!window_.IsOpen())
    OpenWindow();
  else if (wasText != text_.TextMode())
    window_.ApplyModeLayout();
}

void SdlHost::WaitUntil(pc::Nanoseconds deadline) {
  if (!window_.IsOpen() || consoleOpen_) {
    // Keys come from the terminal, which has no wake-up of its own here.
    Host::WaitUntil(std::min(deadline, pc::Now() + kInputPoll));
    return;
  }
  // Asleep on the display's connection (display_wait.h), else in SDL, until an
  // event arrives or the deadline (SDL's: rounded up to the next millisecond);
  // kWindowWaitCap bounds the wait for wake-ups that reach neither (a timer started
  // by another thread).
  const pc::Nanoseconds wait = std::min(deadline - pc::Now(), kWindowWaitCap);
  if (wait <= 0) return;
  if (DisplayWait* display = window_.DisplayConnection()) {
    // To the deadline itself, in text mode too: this wait keeps nanoseconds.
    if (display->Wait(wait)) input_.PumpAtNext();
    return;
  }
  if (!text_.TextMode()) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>((wait + 999'999) / 1'000'000));
    return;
  }
  // Text mode is where the refresh rate is timed, on the retrace edges these waits
  // end at: SDL's whole milliseconds, then the rest to the deadline itself, so that
  // an edge is not seen up to a millisecond late (a second wake-up, only here).
  if (SDL_WaitEventTimeout(nullptr, static_cast<int>(wait / 1'000'000)) == 1) return;
  Host::WaitUntil(std::min(deadline, pc::Now() + kWindowWaitCap));
}

bool SdlHost::OpenTextConsole(std::string* error) {
  // In the window the keys reach the BIOS through the keyboard interrupt.
  if (text_.InWindow()) {
    if (!window_.IsOpen()) {
      if (error) *error = "the window for text mode could not be opened";
      return false;
    }
    os::ShowErrorsOnScreen(false);
    return true;
  }
  if (consoleOpen_) return true;
  consoleOpen_ = console_ && console_->Open(error);
  return consoleOpen_;
}

void SdlHost::CloseTextConsole() {
  if (text_.InWindow()) os::ShowErrorsOnScreen(true);
  if (consoleOpen_) console_->Close();
  consoleOpen_ = false;
}

void SdlHost::OpenWindow() {
  if (window_.IsOpen()) return;
  window_.Open();
  // Its display connection has not been read yet.
  input_.PumpAtNext();
}

void SdlHost::Pump() {
  if (consoleOpen_) console_->Pump();
  if (text_.InWindow()) text_.TakeConsoleOutput();
  input_.Pump();
  audio_.FollowPause();
}

void SdlHost::Present() {
  if (consoleOpen_) console_->Present();
  window_.Present();
}

void SdlHost::SetTitle(const std::string& title) { window_.SetTitle(title); }

void SdlHost::Finish() {
  window_.RememberWindow();
  if (!text_.InWindow()) return;
  os::FinishStdoutRelay();
  text_.TakeConsoleOutput();
  // A person reads what the program printed last before the window goes; a quit
  // through the close button or a signal asked for the window to go at once.
  if (!window_.IsOpen() || !text_.TextMode() || !text_.PrintedSinceTextMode() || pc::QuitRequested() ||
      DisplayLost())
    return;
  // A key or click from before text mode came back was meant for the graphics (the
  // Esc that ended them, say) and does not count; one since does, also when it came
  // in while the program was still on its way out, before this wait began.
  auto sinceText = [this](Uint32 timestamp) { return text_.SinceTextMode(timestamp); };
  // Said outside the PC's 80x25 text, which stays exactly what the program printed.
  window_.ShowTitleWith(" - press a key to close");
  window_.Redraw();
  for (;;) {
    window_.PresentText();
    SDL_Event event;
    // A quit asked by a signal is no SDL event: it is seen within kWindowWaitCap,
    // as in the program's own waits, while a reader leaves the message up.
    if (SDL_WaitEventTimeout(&event, static_cast<int>(kWindowWaitCap / 1'000'000)) == 0) {
      if (pc::QuitRequested()) return;
      continue;
    }
    switch (event.type) {
      case SDL_QUIT: return;
      case SDL_MOUSEBUTTONDOWN:
        if (sinceText(event.button.timestamp)) return;
        break;
      case SDL_KEYDOWN:
        if (!event.key.repeat && sinceText(event.key.timestamp)) return;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) window_.UpdateScaling();
        window_.Redraw();
        break;
      default: break;
    }
  }
}

}  // namespace host
