// The SDL host's overlay: the watcher's notices (paused, volume, a saved
// screenshot, the key list) laid over the window after the picture is drawn.
#include "host/sdl/sdl_host.h"
#include "host/watch/overlay_pixels.h"

#include <algorithm>

namespace host {
namespace {

// Where the notices sit: the picture's top-left corner, a little in.
constexpr int kOverlayInset = 8;

}  // namespace

bool SdlHost::OverlayChanged() {
  watch::Shown now = watch::ShownAt(pc::HostNow());
  if (now == overlayShown_) return false;
  overlayShown_ = std::move(now);
  return true;
}

watch::OverlayPixels SdlHost::OverlayPicture() {
  if (overlayShown_.lines.empty()) return {};
  // The console font, also when text mode is not in the window; without it the
  // notices are not shown (the keys still work).
  if (!overlayGlyphsTried_) {
    overlayGlyphsTried_ = true;
    auto glyphs = std::make_unique<TextGlyphs>();
    std::string error;
    if (LoadTextGlyphs(glyphs.get(), &error)) overlayGlyphs_ = std::move(glyphs);
  }
  if (!overlayGlyphs_) return {};
  return watch::DrawOverlay(overlayShown_, *overlayGlyphs_);
}

void SdlHost::DrawOverlayOnRenderer(int x, int y) {
  const watch::OverlayPixels pixels = OverlayPicture();
  if (pixels.width == 0) return;
  if (!overlayTexture_ || overlayTextureWidth_ < pixels.width || overlayTextureHeight_ < pixels.height) {
    if (overlayTexture_) SDL_DestroyTexture(overlayTexture_);
    overlayTextureWidth_ = std::max(pixels.width, 256);
    overlayTextureHeight_ = std::max(pixels.height, 64);
    overlayTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        overlayTextureWidth_, overlayTextureHeight_);
    if (!overlayTexture_) return;
    SDL_SetTextureBlendMode(overlayTexture_, SDL_BLENDMODE_BLEND);
  }
  const SDL_Rect area{0, 0, pixels.width, pixels.height};
  SDL_UpdateTexture(overlayTexture_, &area, pixels.argb.data(), pixels.width * 4);
  const SDL_Rect target{x + kOverlayInset, y + kOverlayInset, pixels.width, pixels.height};
  SDL_RenderCopy(renderer_, overlayTexture_, &area, &target);
}

void SdlHost::DrawOverlayOnSurface(SDL_Surface* surface) {
  const watch::OverlayPixels pixels = OverlayPicture();
  if (pixels.width == 0) return;
  SDL_Surface* notice =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels.argb.data()), pixels.width,
                                         pixels.height, 32, pixels.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!notice) return;
  SDL_SetSurfaceBlendMode(notice, SDL_BLENDMODE_BLEND);
  SDL_Rect target{picture_.x + kOverlayInset, picture_.y + kOverlayInset, pixels.width, pixels.height};
  SDL_BlitSurface(notice, nullptr, surface, &target);
  SDL_FreeSurface(notice);
}

}  // namespace host
