// The SDL host's input: the window's events to the PC. Keys become set-1 scan codes
// (SDL's repeats the keyboard's typematic make codes); the watcher's keys and the
// view keys are taken before the program's keyboard sees them; the pointer is
// mapped onto the picture for the mouse driver; a quick tap or click is held down
// until the program can have seen it (release_hold.h). Owns the held keys and
// buttons, the pointer, and when SDL's event queue is pumped: with the window's
// wait on its display connection, only when something may have come.
// It acts on the window it reads from (view keys, redraws, the picture's place),
// and counts the window's pictures for the holds.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/input/release_hold.h"
#include "host/sdl/sdl_window.h"
#include "pc/keyboard.h"

namespace host {

class SdlInput {
 public:
  explicit SdlInput(SdlWindow& window) : window_(window) {}
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Lets go of the keys and buttons whose hold is over, then takes SDL's events in.
  void Pump();
  // The next Pump reads SDL's events whatever the display's connection says (a
  // wait ended for input, a new window whose connection was never read).
  void PumpAtNext() { pumpNeeded_ = true; }

 private:
  bool SdlPumpDue();
  void HandleEvent(const SDL_Event& event);
  void HandleKey(const SDL_KeyboardEvent& key);
  // The watcher's keys for the view (sdl_view_keys.cpp): true when `key` was one.
  bool HandleViewKey(const SDL_KeyboardEvent& key);
  bool HandleWatcherKey(pc::Key key, const SDL_KeyboardEvent& event);
  void ReleaseDueKeys(bool all);
  void HandleButton(const SDL_MouseButtonEvent& button);
  void ReleaseDueButtons();

  SdlWindow& window_;
  bool pumpNeeded_ = true;  // the last wait ended for input
  Uint32 lastSdlPump_ = 0;  // SDL_GetTicks() of the last pump
  struct PendingRelease {
    SDL_Scancode scancode;
    pc::Key key;
  };
  std::vector<PendingRelease> pendingReleases_;
  ReleaseHold keyHolds_[SDL_NUM_SCANCODES];
  // The same for mouse buttons (left, right, middle).
  uint8_t buttons_ = 0;
  int pointerX_ = 320, pointerY_ = 240;
  ReleaseHold buttonHolds_[3];
  bool buttonReleasePending_[3] = {};
};

}  // namespace host
