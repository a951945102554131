// The watcher's keys for the view, which the program never sees: Alt+Enter and F11
// for borderless fullscreen on the window's own monitor, Alt+1..4 for a window of
// 1x to 4x the mode's size, F10 for the next scaling mode, F9 for the CRT look. Each choice is kept in
// the settings, so the next run starts with it.
#include "host/sdl/sdl_host.h"
#include "host/view/view_settings.h"

namespace host {

bool SdlHost::HandleViewKey(const SDL_KeyboardEvent& event) {
  const SDL_Scancode code = event.keysym.scancode;
  const bool alt = (event.keysym.mod & KMOD_ALT) && !(event.keysym.mod & (KMOD_CTRL | KMOD_SHIFT));
  const bool fullscreenKey = (code == SDL_SCANCODE_RETURN && alt) || code == SDL_SCANCODE_F11;
  const bool factorKey = alt && code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_4;
  const bool scaleKey = code == SDL_SCANCODE_F10;
  const bool crtKey = code == SDL_SCANCODE_F9;
  if (!fullscreenKey && !factorKey && !scaleKey && !crtKey) return false;
  // The release goes the same way as the press: the program saw neither.
  if (event.type != SDL_KEYDOWN || event.repeat || !window_) return true;
  if (fullscreenKey) {
    ToggleFullscreen();
  } else if (factorKey) {
    SetWindowFactor(code - SDL_SCANCODE_1 + 1);
  } else if (crtKey) {
    CurrentViewSettings().SetCrt(!CurrentViewSettings().Get().crt);
    forcePresent_ = true;
  } else {
    ViewSettingsStore& settings = CurrentViewSettings();
    settings.SetScaleMode(scale::NextScaleMode(settings.Get().scaleMode));
    forcePresent_ = true;
  }
  return true;
}

void SdlHost::ToggleFullscreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (!full) RememberWindow();  // the size to come back to
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  const ViewSettings& now = CurrentViewSettings().Get();
  CurrentViewSettings().SetWindow(now.windowWidth, now.windowHeight, !full);
  // Without a window manager no size event may follow: draw at once.
  UpdateScaling();
}

void SdlHost::SetWindowFactor(int factor) {
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) SDL_SetWindowFullscreen(window_, 0);
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(window_);
  int width = 0, height = 0;
  ModeWindowSize(&width, &height);
  SDL_SetWindowSize(window_, width * factor, height * factor);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(SDL_GetWindowDisplayIndex(window_)),
                        SDL_WINDOWPOS_CENTERED_DISPLAY(SDL_GetWindowDisplayIndex(window_)));
  CurrentViewSettings().SetWindow(factor == 1 ? 0 : width * factor, factor == 1 ? 0 : height * factor, false);
  UpdateScaling();
}

void SdlHost::RememberWindow() {
  if (!window_) return;
  const uint32_t flags = SDL_GetWindowFlags(window_);
  const ViewSettings& now = CurrentViewSettings().Get();
  if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) {
    CurrentViewSettings().SetWindow(now.windowWidth, now.windowHeight, true);
    return;
  }
  if (flags & SDL_WINDOW_MAXIMIZED) return;  // the size before it stays the one to open with
  int width = 0, height = 0, modeWidth = 0, modeHeight = 0;
  SDL_GetWindowSize(window_, &width, &height);
  ModeWindowSize(&modeWidth, &modeHeight);
  if (width == modeWidth && height == modeHeight) width = height = 0;
  CurrentViewSettings().SetWindow(width, height, false);
}

}  // namespace host
