// The watcher's notices (paused, volume, a saved screenshot, the key list) over the
// SDL window's picture. Owns which notices are shown now, the console font they
// are drawn with and, on the renderer path, their texture (which the window frees
// with its renderer). Drawn as the last step of a present, never into the picture
// itself.
#pragma once
#include <SDL.h>

#include <memory>

#include "host/draw/text_glyphs.h"
#include "host/watch/notices.h"
#include "host/watch/overlay_pixels.h"

namespace host {

class SdlOverlay {
 public:
  SdlOverlay() = default;
  SdlOverlay(const SdlOverlay&) = delete;
  SdlOverlay& operator=(const SdlOverlay&) = delete;

  // Takes the notices shown at this moment: true when they changed.
  bool Update();
  // No notice is shown.
  bool Empty() const { return shown_.lines.empty(); }
  // The notices over the picture whose top left corner is at x, y (output pixels).
  void DrawOnRenderer(SDL_Renderer* renderer, int x, int y);
  void DrawOnSurface(SDL_Surface* surface, int x, int y);
  // Before the renderer goes: the texture freed, or, on a dead display connection,
  // only forgotten.
  void FreeTexture();
  void ForgetTexture() { texture_ = nullptr; }

 private:
  watch::OverlayPixels Picture();

  watch::Shown shown_;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0, textureHeight_ = 0;
  std::unique_ptr<TextGlyphs> glyphs_;
  bool glyphsTried_ = false;
};

}  // namespace host
