/*
 * Draws the watcher's notices over the window's picture on either present path. Update samples the
 * notices shown at the host's current time and reports a change so the window presents again;
 * Picture turns them into ARGB pixels with the console font, loaded on first need. DrawOnRenderer
 * copies those pixels through a reused blended texture, while DrawOnSurface blits them through a
 * temporary surface. FreeTexture belongs before the renderer is destroyed.
 */
#include "host/sdl/sdl_overlay.h"

#include <algorithm>
#include <string>

#include "pc/clock.h"

namespace host {
namespace {

// Where the notices sit: the picture's top-left corner, a little in.
constexpr int kOverlayInset = 8;

}  // namespace

bool SdlOverlay::Update() {
  watch::Shown now = watch::ShownAt(pc::HostNow());
  if (now == shown_) return false;
  shown_ = std::move(now);
  return true;
}

watch::OverlayPixels SdlOverlay::Picture() {
  if (shown_.lines.empty()) return {};
  // The console font, also when text mode is not in the window; without it the
  // notices are not shown (the keys still work).
  if (!glyphsTried_) {
    // Set before loading, so a failed load is not retried; every later Picture then returns empty.
    glyphsTried_ = true;
    auto glyphs = std::make_unique<TextGlyphs>();
    std::string error;
    if (LoadTextGlyphs(glyphs.get(), &error)) glyphs_ = std::move(glyphs);
  }
  if (!glyphs_) return {};
  return watch::DrawOverlay(shown_, *glyphs_);
}

void SdlOverlay::DrawOnRenderer(SDL_Renderer* renderer, int x, int y) {
  const watch::OverlayPixels pixels = Picture();
  if (pixels.width == 0) return;
  // The texture only grows, and a smaller notice copies just its top-left area: a 120x32 notice
  // makes a 256x64 texture.
  if (!texture_ || textureWidth_ < pixels.width || textureHeight_ < pixels.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    textureWidth_ = std::max(pixels.width, 256);
    textureHeight_ = std::max(pixels.height, 64);
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 textureWidth_, textureHeight_);
    if (!texture_) return;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  }
  const SDL_Rect area{0, 0, pixels.width, pixels.height};
  SDL_UpdateTexture(texture_, &area, pixels.argb.data(), pixels.width * 4);
  const SDL_Rect target{x + kOverlayInset, y + kOverlayInset, pixels.width, pixels.height};
  SDL_RenderCopy(renderer, texture_, &area, &target);
}

void SdlOverlay::DrawOnSurface(SDL_Surface* surface, int x, int y) {
  const watch::OverlayPixels pixels = Picture();
  if (pixels.width == 0) return;
  // The surface borrows the pixels' buffer, so it is freed before that buffer goes out of scope.
  SDL_Surface* notice =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.argb.data()), pixels.width,
                                         pixels.height, 32, pixels.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!notice) return;
  SDL_SetSurfaceBlendMode(notice, SDL_BLENDMODE_BLEND);
  SDL_Rect target{x + kOverlayInset, y + kOverlayInset, pixels.width, pixels.height};
  SDL_BlitSurface(notice, nullptr, surface, &target);
  SDL_FreeSurface(notice);
}

void SdlOverlay::FreeTexture() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
}

}  // namespace host
