// The SDL window's presents: each through an SDL renderer or, where OpenGL only
// draws in software, straight into the window's surface.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/draw/frame_convert.h"
#include "host/sdl/sdl_window.h"
#include "host/view/crt_look.h"
#include "host/view/scale_modes.h"
#include "host/view/view_settings.h"
#include "pc/display.h"
#include "pc/mouse.h"
#include "pc/vga.h"

namespace host {

// PIM_PRESENT_LOG=<file>: one line per picture handed to the display, the time it
// was handed over (steady clock, ns) and the picture's number, so that the spacing
// of presents (paced by vsync or not) can be measured.
void SdlWindow::LogPresent() {
  if (!presentLogChecked_) {
    presentLogChecked_ = true;
    const char* path = std::getenv("PIM_PRESENT_LOG");
    if (path && *path) {
      presentLog_ = std::fopen(path, "wb");
      if (!presentLog_) SDL_Log("cannot write the present log %s: %s", path, std::strerror(errno));
    }
  }
  if (!presentLog_) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::fprintf(presentLog_, "%lld %llu\n",
               static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
               static_cast<unsigned long long>(picturesShown_));
}

// Each present places the picture for the window's size at that moment.
void SdlWindow::UpdateScaling() { forcePresent_ = true; }

void SdlWindow::KeepPlace(const scale::Rect& box, int outWidth, int outHeight) {
  int w = outWidth, h = outHeight;
  if (renderer_) SDL_GetWindowSize(window_, &w, &h);  // output pixels may be finer (high density)
  picture_ = SDL_Rect{box.x * w / outWidth, box.y * h / outHeight, std::max(1, box.width * w / outWidth),
                      std::max(1, box.height * h / outHeight)};
  const scale::Source shown = ShownSource();
  pictureWidth_ = shown.width;
  pictureHeight_ = shown.height;
}

// Renderer path: whole, fill and stretch are one copy with nearest-neighbour; sharp
// enlarges by whole factors first (nearest, into a target texture) and then lets
// the GPU's linear filter bring that to the box, the GPU's way to the area filter.
void SdlWindow::DrawScaled(SDL_Texture* source, const uint32_t* pixels) {
  int outWidth = 0, outHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
  const scale::Source shown = ShownSource();
  const scale::ScaleMode mode = ModeNow(outWidth, outHeight);
  const scale::Rect box = scale::PlacePicture(mode, shown, outWidth, outHeight);
  KeepPlace(box, outWidth, outHeight);
  if (CurrentViewSettings().Get().crt && mode == scale::ScaleMode::kWhole && DrawCrt(pixels, box)) return;
  SDL_Texture* drawn = source;
  if (mode == scale::ScaleMode::kSharp && (box.width % shown.width != 0 || box.height % shown.height != 0 ||
                                           box.width / shown.width != box.height / shown.height))
    drawn = SharpStep(source, shown, box);
  SDL_SetTextureScaleMode(drawn, drawn == source ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  ShowInBox(drawn, box);
}

// One picture into its box on black, the notices over it, then shown.
void SdlWindow::ShowInBox(SDL_Texture* picture, const scale::Rect& box) {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect target{box.x, box.y, box.width, box.height};
  SDL_RenderCopy(renderer_, picture, nullptr, &target);
  overlay_.DrawOnRenderer(renderer_, box.x, box.y);
  SDL_RenderPresent(renderer_);
  LogPresent();
}

// The CRT look needs whole factors: while it is on, the picture is placed by the
// largest whole factor when that is 2 or more.
scale::ScaleMode SdlWindow::ModeNow(int outWidth, int outHeight) const {
  const scale::Source shown = ShownSource();
  if (CurrentViewSettings().Get().crt && std::min(outWidth / shown.width, outHeight / shown.height) >= 2)
    return scale::ScaleMode::kWhole;
  return CurrentViewSettings().Get().scaleMode;
}

// Renderer path with the CRT look: enlarged and shaded on the CPU, then one copy.
bool SdlWindow::DrawCrt(const uint32_t* pixels, const scale::Rect& box) {
  const scale::Source shown = ShownSource();
  if (!pixels || box.width < 2 * shown.width) return false;
  if (!crtTexture_ || crtWidth_ != box.width || crtHeight_ != box.height) {
    if (crtTexture_) SDL_DestroyTexture(crtTexture_);
    crtTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    box.width, box.height);
    crtWidth_ = box.width;
    crtHeight_ = box.height;
    if (!crtTexture_) return false;
  }
  void* out = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(crtTexture_, nullptr, &out, &pitch) != 0) return false;
  const scale::Source whole{shown.width, shown.height, box.width, box.height};
  scale::ScalePixels(scale::ScaleMode::kStretch, whole, pixels, shown.width, static_cast<uint32_t*>(out),
                     box.width, box.height, pitch / 4);
  scale::ApplyCrtLook(static_cast<uint32_t*>(out), box.width, box.height, pitch / 4, box.width / shown.width);
  SDL_UnlockTexture(crtTexture_);
  ShowInBox(crtTexture_, box);
  return true;
}

SDL_Texture* SdlWindow::SharpStep(SDL_Texture* source, const scale::Source& shown, const scale::Rect& box) {
  if (!SDL_RenderTargetSupported(renderer_)) return source;
  const int width = shown.width * std::max(1, (box.width + shown.width - 1) / shown.width);
  const int height = shown.height * std::max(1, (box.height + shown.height - 1) / shown.height);
  if (!sharpTarget_ || width != sharpWidth_ || height != sharpHeight_) {
    if (sharpTarget_) SDL_DestroyTexture(sharpTarget_);
    sharpTarget_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    sharpWidth_ = width;
    sharpHeight_ = height;
    if (!sharpTarget_) return source;
  }
  if (SDL_SetRenderTarget(renderer_, sharpTarget_) != 0) return source;
  SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
  SDL_RenderCopy(renderer_, source, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  return sharpTarget_;
}

void SdlWindow::Present() {
  if (!window_) return;
  if (text_.Shown())
    PresentText();
  else
    PresentGraphics();
}

void SdlWindow::PresentText() {
  // Also the closing text's own presents, after the program's last wait: a notice
  // raised before fades over it as anywhere.
  if (overlay_.Update()) forcePresent_ = true;
  if (!pointerShown_) {
    SDL_ShowCursor(SDL_ENABLE);  // the pointer is the way to click the window shut
    pointerShown_ = true;
  }
  if (!textTexture_ && !convertedFrame_) return;
  const DirtyRect dirty = text_.Draw();
  if (dirty.Empty() && !forcePresent_) return;
  forcePresent_ = false;
  ++picturesShown_;
  if (convertedFrame_) {
    SDL_Surface* text =
        SDL_CreateRGBSurfaceWithFormatFrom(text_.Pixels(), TextRenderer::kWidth, TextRenderer::kHeight, 32,
                                           TextRenderer::kWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    if (text) {
      PresentToSurface(text);
      SDL_FreeSurface(text);
    }
    return;
  }
  if (!dirty.Empty()) {
    const SDL_Rect rect{dirty.x, dirty.y, dirty.w, dirty.h};
    SDL_UpdateTexture(textTexture_, &rect, text_.Pixels() + dirty.y * TextRenderer::kWidth + dirty.x,
                      TextRenderer::kWidth * 4);
  }
  DrawScaled(textTexture_, text_.Pixels());
}

void SdlWindow::PresentGraphics() {
  if (overlay_.Update()) forcePresent_ = true;
  // The pointer shows over the window only while the mouse driver's cursor is on;
  // programs that draw their own cursor hide it.
  bool pointer = pc::DriverCursorShown();
  if (pointer != pointerShown_) {
    SDL_ShowCursor(pointer ? SDL_ENABLE : SDL_DISABLE);
    pointerShown_ = pointer;
  }
  pc::FlushWindow();
  uint32_t memory = pc::DisplayMemoryChanges(), colours = pc::ColourTableChanges();
  if (!forcePresent_ && memory == shownMemoryChanges_ && colours == shownColourChanges_) return;
  // Nothing but display memory changed since the last picture (no colour, no
  // notice, no window event): the rows that changed are all there is to draw.
  const bool onlyRows = !forcePresent_ && colours == shownColourChanges_ && overlay_.Empty();
  const uint32_t since = shownMemoryChanges_;
  ++picturesShown_;
  shownMemoryChanges_ = memory;
  shownColourChanges_ = colours;
  forcePresent_ = false;
  if (convertedFrame_) {
    if (!(onlyRows && PresentRowsToSurface(since))) PresentToSurface(nullptr);
    return;
  }
  const uint32_t* frame = nullptr;
  if (CurrentViewSettings().Get().crt) {
    // The CRT look is drawn on the CPU from the converted frame; the texture gets a
    // copy of it for the scales the look does not apply to.
    framePixels_.resize(static_cast<size_t>(pc::kScreenWidth) * pc::kScreenHeight);
    ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), framePixels_.data(), pc::kScreenWidth);
    if (SDL_UpdateTexture(texture_, nullptr, framePixels_.data(), pc::kScreenWidth * 4) != 0) return;
    frame = framePixels_.data();
  } else {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), static_cast<uint32_t*>(pixels), pitch / 4);
    SDL_UnlockTexture(texture_);
  }
  DrawScaled(texture_, frame);
}

// Surface path, the window exactly one screen and its last picture still in it:
// the rows of display memory changed since `since` converted into it and handed
// to the window system, which then copies only those. False when the last picture
// was not drawn that way.
bool SdlWindow::PresentRowsToSurface(uint32_t since) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || surface != rowsSurface_ || surface->w != pc::kScreenWidth ||
      surface->h != pc::kScreenHeight)
    return false;
  const std::vector<pc::ScreenRows> rows = pc::ScreenRowsChangedSince(since);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  std::vector<SDL_Rect> rects;
  for (const pc::ScreenRows& r : rows) {
    ConvertRows(pc::DisplayMemory(), pc::ColourTable(), static_cast<uint32_t*>(surface->pixels),
                surface->pitch / 4, r);
    rects.push_back(SDL_Rect{0, r.first, pc::kScreenWidth, r.end - r.first});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  LogPresent();
  return true;
}

// Surface path: `picture` (or, when null, display memory converted through the
// colour table) into the window by the scaling mode, on the CPU.
void SdlWindow::PresentToSurface(SDL_Surface* picture) {
  rowsSurface_ = nullptr;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // new after a resize
  if (!surface) return;
  const scale::Source shown = ShownSource();
  const scale::ScaleMode mode = ModeNow(surface->w, surface->h);
  const scale::Rect box = scale::PlacePicture(mode, shown, surface->w, surface->h);
  KeepPlace(box, surface->w, surface->h);
  const uint32_t format = surface->format->format;
  const bool argb = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
  const bool direct = !picture && argb && box == scale::Rect{0, 0, shown.width, shown.height} &&
                      surface->w == shown.width && surface->h == shown.height;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (direct) {
    // The window is exactly one screen: convert straight into it.
    ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), static_cast<uint32_t*>(surface->pixels),
                 surface->pitch / 4);
    rowsSurface_ = surface;
  } else {
    if (!picture) {
      ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), static_cast<uint32_t*>(convertedFrame_->pixels),
                   convertedFrame_->pitch / 4);
      picture = convertedFrame_;
    }
    if (argb) {
      scale::ScalePixels(mode, shown, static_cast<const uint32_t*>(picture->pixels), picture->pitch / 4,
                         static_cast<uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4);
      if (CurrentViewSettings().Get().crt && mode == scale::ScaleMode::kWhole)
        scale::ApplyCrtLook(static_cast<uint32_t*>(surface->pixels) +
                                static_cast<size_t>(box.y) * (surface->pitch / 4) + box.x,
                            box.width, box.height, surface->pitch / 4, box.width / shown.width);
    } else {
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      SDL_Rect target{box.x, box.y, box.width, box.height};
      SDL_BlitScaled(picture, nullptr, surface, &target);
      overlay_.DrawOnSurface(surface, picture_.x, picture_.y);
      SDL_UpdateWindowSurface(window_);
      LogPresent();
      return;
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  overlay_.DrawOnSurface(surface, picture_.x, picture_.y);
  SDL_UpdateWindowSurface(window_);
  LogPresent();
}

}  // namespace host
