// The SDL host's input: keys as set-1 scan codes, the pointer and buttons for the
// mouse driver, quick taps and clicks held until the program can have seen them,
// and the window's own events.
#include <algorithm>

#include "host/sdl/scancodes.h"
#include "host/sdl/sdl_input.h"
#include "host/watch/watch_keys.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"

namespace host {

void SdlInput::HandleKey(const SDL_KeyboardEvent& event) {
  if (HandleViewKey(event)) return;
  pc::Key key;
  if (!ToPcKey(event.keysym.scancode, &key)) return;
  if (HandleWatcherKey(key, event)) return;
  pc::Nanoseconds now = pc::Now();
  ReleaseHold& hold = keyHolds_[event.keysym.scancode];
  if (event.type == SDL_KEYDOWN) {
    ReleaseDueKeys(true);  // keep press and release in order
    if (!event.repeat) hold.Pressed(now, window_.PicturesShown());
    pc::KeyDown(key);  // a repeat event is the keyboard's typematic make code
  } else if (hold.MayRelease(now, window_.PicturesShown())) {
    pc::KeyUp(key);
  } else {
    pendingReleases_.push_back({event.keysym.scancode, key});
  }
}

// The watcher's keys (pause, step, screenshot, volume) are taken here, before the
// program's keyboard; the watcher leaves alone every key the program reads.
bool SdlInput::HandleWatcherKey(pc::Key key, const SDL_KeyboardEvent& event) {
  if (!watch::HandleKey(key, event.type == SDL_KEYDOWN, event.repeat != 0)) return false;
  window_.Redraw();  // the notice changed
  return true;
}

void SdlInput::ReleaseDueKeys(bool all) {
  pc::Nanoseconds now = pc::Now();
  auto due = [&](const PendingRelease& r) {
    return all || keyHolds_[r.scancode].MayRelease(now, window_.PicturesShown());
  };
  for (const PendingRelease& r : pendingReleases_)
    if (due(r)) pc::KeyUp(r.key);
  std::erase_if(pendingReleases_, due);
}

void SdlInput::HandleButton(const SDL_MouseButtonEvent& event) {
  uint8_t bit = event.button == SDL_BUTTON_LEFT     ? 1
                : event.button == SDL_BUTTON_RIGHT  ? 2
                : event.button == SDL_BUTTON_MIDDLE ? 4
                                                    : 0;
  if (bit == 0) return;
  const int index = bit == 1 ? 0 : bit == 2 ? 1 : 2;
  const pc::Nanoseconds now = pc::Now();
  if (event.type == SDL_MOUSEBUTTONDOWN) {
    buttonReleasePending_[index] = false;
    buttonHolds_[index].Pressed(now, window_.PicturesShown());
    buttons_ |= bit;
  } else if (!buttonHolds_[index].MayRelease(now, window_.PicturesShown())) {
    buttonReleasePending_[index] = true;  // held like a key tap, released in Pump
    return;
  } else {
    buttons_ &= static_cast<uint8_t>(~bit);
  }
  pc::SetPointer(pointerX_, pointerY_, buttons_);
}

void SdlInput::ReleaseDueButtons() {
  const pc::Nanoseconds now = pc::Now();
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    if (buttonReleasePending_[i] && buttonHolds_[i].MayRelease(now, window_.PicturesShown())) {
      buttonReleasePending_[i] = false;
      buttons_ &= static_cast<uint8_t>(~(1 << i));
      changed = true;
    }
  }
  if (changed) pc::SetPointer(pointerX_, pointerY_, buttons_);
}

namespace {

// SDL's own timed work is done in its pumps: a focus change takes effect 200 ms
// after it comes (a loss releases the keys held), the screen saver is held off
// every 30 s, an input method's messages are read. With nothing on the display's connection a pump
// runs at least this often for them.
constexpr Uint32 kSdlPumpInterval = 100;

}  // namespace

// Each pump reads the display's connection several times over even when it has
// nothing (on X11, about seven reads): with the display's own wait the pump runs
// only when something may have come.
bool SdlInput::SdlPumpDue() {
  DisplayWait* display = window_.DisplayConnection();
  if (!display) return true;
  const Uint32 now = SDL_GetTicks();
  if (!pumpNeeded_ && !SDL_TICKS_PASSED(now, lastSdlPump_ + kSdlPumpInterval) && !display->InputPending())
    return false;
  pumpNeeded_ = false;
  lastSdlPump_ = now;
  return true;
}

void SdlInput::Pump() {
  ReleaseDueKeys(false);
  ReleaseDueButtons();
  SDL_Event event;
  if (SdlPumpDue())
    while (SDL_PollEvent(&event)) HandleEvent(event);
}

void SdlInput::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      pc::RequestQuit();  // the close button and Ctrl+C act as Esc
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: HandleKey(event.key); break;
    case SDL_MOUSEMOTION:
      pointerX_ = event.motion.x;
      pointerY_ = event.motion.y;
      window_.ToPicture(&pointerX_, &pointerY_);
      pc::SetPointer(pointerX_, pointerY_, buttons_);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // The buttons follow the events, not SDL_GetMouseState: by the time a
      // press is taken from the queue a quick click's release is already in the
      // state, and the press would never be seen.
      pointerX_ = event.button.x;
      pointerY_ = event.button.y;
      window_.ToPicture(&pointerX_, &pointerY_);
      HandleButton(event.button);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) window_.UpdateScaling();
      window_.Redraw();
      break;
    default: break;
  }
}

}  // namespace host
