// The watcher's keys for the view, which the program never sees: Alt+Enter and F11
// for borderless fullscreen on the window's own monitor, Alt+1..4 for a window of
// 1x to 4x the mode's size, F10 for the next scaling mode, F9 for the CRT look. Each choice is kept in
// the settings, so the next run starts with it. The input takes them from the
// events; the window does what they ask.
#include "host/sdl/sdl_input.h"
#include "host/view/view_settings.h"

namespace host {

bool SdlInput::HandleViewKey(const SDL_KeyboardEvent& event) {
  const SDL_Scancode code = event.keysym.scancode;
  const bool alt = (event.keysym.mod & KMOD_ALT) && !(event.keysym.mod & (KMOD_CTRL | KMOD_SHIFT));
  const bool fullscreenKey = (code == SDL_SCANCODE_RETURN && alt) || code == SDL_SCANCODE_F11;
  const bool factorKey = alt && code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_4;
  const bool scaleKey = code == SDL_SCANCODE_F10;
  const bool crtKey = code == SDL_SCANCODE_F9;
  if (!fullscreenKey && !factorKey && !scaleKey && !crtKey) return false;
  // The release goes the same way as the press: the program saw neither.
  if (event.type != SDL_KEYDOWN || event.repeat || !window_.IsOpen()) return true;
  if (fullscreenKey) {
    window_.ToggleFullscreen();
  } else if (factorKey) {
    window_.SetWindowFactor(code - SDL_SCANCODE_1 + 1);
  } else if (crtKey) {
    CurrentViewSettings().SetCrt(!CurrentViewSettings().Get().crt);
    window_.Redraw();
  } else {
    ViewSettingsStore& settings = CurrentViewSettings();
    settings.SetScaleMode(scale::NextScaleMode(settings.Get().scaleMode));
    window_.Redraw();
  }
  return true;
}

}  // namespace host
