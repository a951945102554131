// The SDL host's window and what is drawn in it: the window's layout for the mode,
// and each present through an SDL renderer or, where OpenGL only draws in software,
// straight into the window's surface.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/sdl/display_errors.h"
#include "host/sdl/sdl_host.h"
#include "pc/display.h"
#include "pc/mouse.h"
#include "pc/text_screen.h"
#include "pc/vga.h"

namespace host {
namespace {

// True when OpenGL here can only draw in software. Without a GPU device node Mesa
// has nothing but its software rasterisers; with one, the display may still not
// use it (a virtual X server), so a hidden window asks the OpenGL driver its name.
bool OnlySoftwareOpenGl() {
  namespace fs = std::filesystem;
  std::error_code error;
  bool device = fs::exists("/dev/nvidia0", error);
  for (const auto& entry : fs::directory_iterator("/dev/dri", error))
    device |= entry.path().filename().string().rfind("renderD", 0) == 0;
  if (!device) return true;
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!probe) return true;
  bool software = true;
  if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned kGlRenderer = 0x1F01;
    const char* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    if (name) {
      software = false;
      for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        software |= std::strstr(name, soft) != nullptr;
    }
    SDL_GL_DeleteContext(context);
  }
  DestroyWindow(probe);
  return software;
}

// Letterbox of a width x height picture in a w x h window: whole multiples when
// one fits, else the largest size with the aspect kept.
SDL_Rect PictureRect(int w, int h, int width, int height) {
  int pw, ph;
  if (w >= width && h >= height) {
    int scale = std::min(w / width, h / height);
    pw = width * scale;
    ph = height * scale;
  } else if (w * height <= h * width) {
    pw = w;
    ph = w * height / width;
  } else {
    ph = h;
    pw = h * width / height;
  }
  return SDL_Rect{(w - pw) / 2, (h - ph) / 2, std::max(pw, 1), std::max(ph, 1)};
}

}  // namespace

void SdlHost::OpenWindow() {
  if (window_) return;
  const bool text = textInWindow_ && textMode_;
  window_ = SDL_CreateWindow("VUNT", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             text ? TextRenderer::kWidth : pc::kScreenWidth,
                             text ? TextRenderer::kHeight : pc::kScreenHeight, settings_.windowFlags);
  if (!window_) {
    SDL_Log("cannot open a window: %s", SDL_GetError());
    return;
  }
  forcePresent_ = true;
  pointerShown_ = true;  // SDL's default; Present brings it in line with the driver
  if (presentPath_ == PresentPath::kUndecided) {
    const char* force = std::getenv("PIM_PRESENT");
    if (force && std::strcmp(force, "surface") == 0)
      presentPath_ = PresentPath::kSurface;
    else if (force && std::strcmp(force, "renderer") == 0)
      presentPath_ = PresentPath::kRenderer;
    else
      presentPath_ = OnlySoftwareOpenGl() ? PresentPath::kSurface : PresentPath::kRenderer;
  }
  if (presentPath_ == PresentPath::kSurface) {
    // The plain window surface; SDL would otherwise back it with OpenGL itself.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    convertedFrame_ =
        SDL_CreateRGBSurfaceWithFormat(0, pc::kScreenWidth, pc::kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!convertedFrame_ || !SDL_GetWindowSurface(window_)) {
      SDL_Log("cannot draw in the window: %s", SDL_GetError());
      CloseWindow();
      return;
    }
    if (textRenderer_) textRenderer_->Invalidate();
    ApplyModeLayout();
    return;
  }
  // No vsync: a present must not block the program's own pacing by the timer.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    SDL_Log("cannot draw in the window: %s", SDL_GetError());
    CloseWindow();
    return;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               pc::kScreenWidth, pc::kScreenHeight);
  if (textInWindow_)
    textTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     TextRenderer::kWidth, TextRenderer::kHeight);
  if (textRenderer_) textRenderer_->Invalidate();
  ApplyModeLayout();
}

void SdlHost::CloseWindow() {
  if (DisplayLost()) {  // nothing can be closed on a dead connection
    convertedFrame_ = nullptr;
    textTexture_ = texture_ = overlayTexture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    return;
  }
  if (convertedFrame_) SDL_FreeSurface(convertedFrame_);
  convertedFrame_ = nullptr;
  if (textTexture_) SDL_DestroyTexture(textTexture_);
  textTexture_ = nullptr;
  if (texture_) SDL_DestroyTexture(texture_);
  if (overlayTexture_) SDL_DestroyTexture(overlayTexture_);
  overlayTexture_ = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void SdlHost::UpdateScaling() {
  if (!renderer_) return;  // the surface path places the picture at each present
  // Whole multiples keep the pixels square and sharp; a window smaller than one
  // screen still shows everything, scaled down with the aspect kept.
  const bool text = textInWindow_ && textMode_;
  const int logicalWidth = text ? TextRenderer::kWidth : pc::kScreenWidth;
  const int logicalHeight = text ? TextRenderer::kHeight : pc::kScreenHeight;
  int w = 0, h = 0;
  SDL_RenderSetLogicalSize(renderer_, logicalWidth, logicalHeight);  // recomputes the viewport
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_RenderSetIntegerScale(renderer_, (w >= logicalWidth && h >= logicalHeight) ? SDL_TRUE : SDL_FALSE);
}

// The window takes the mode's own size (720x400 text, 640x480 graphics) unless the
// user made it fullscreen or maximised it; the logical size follows the mode.
void SdlHost::ApplyModeLayout() {
  if (!window_) return;
  const bool text = textInWindow_ && textMode_;
  const int logicalWidth = text ? TextRenderer::kWidth : pc::kScreenWidth;
  const int logicalHeight = text ? TextRenderer::kHeight : pc::kScreenHeight;
  const uint32_t flags = SDL_GetWindowFlags(window_);
  if (!(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)))
    SDL_SetWindowSize(window_, logicalWidth, logicalHeight);
  if (renderer_) SDL_RenderSetLogicalSize(renderer_, logicalWidth, logicalHeight);
  UpdateScaling();
  if (textRenderer_) textRenderer_->Invalidate();
  forcePresent_ = true;
}

void SdlHost::Present() {
  if (consoleOpen_) console_->Present();
  if (!window_) return;
  if (OverlayChanged()) forcePresent_ = true;
  if (textInWindow_ && textMode_)
    PresentText();
  else
    PresentGraphics();
}

void SdlHost::PresentText() {
  if (!pointerShown_) {
    SDL_ShowCursor(SDL_ENABLE);  // the pointer is the way to click the window shut
    pointerShown_ = true;
  }
  if (!textTexture_ && !convertedFrame_) return;
  const pc::Nanoseconds now = pc::Now();
  const DirtyRect dirty =
      textRenderer_->Draw(pc::Text(), TextRenderer::BlinkPhaseOn(now), TextRenderer::CursorPhaseOn(now),
                          textPixels_.data(), TextRenderer::kWidth);
  if (dirty.Empty() && !forcePresent_) return;
  forcePresent_ = false;
  ++picturesShown_;
  if (convertedFrame_) {
    SDL_Surface* text =
        SDL_CreateRGBSurfaceWithFormatFrom(textPixels_.data(), TextRenderer::kWidth, TextRenderer::kHeight,
                                           32, TextRenderer::kWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    if (text) {
      PresentToSurface(text);
      SDL_FreeSurface(text);
    }
    return;
  }
  if (!dirty.Empty()) {
    const SDL_Rect rect{dirty.x, dirty.y, dirty.w, dirty.h};
    SDL_UpdateTexture(textTexture_, &rect, textPixels_.data() + dirty.y * TextRenderer::kWidth + dirty.x,
                      TextRenderer::kWidth * 4);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, textTexture_, nullptr, nullptr);
  DrawOverlayOnRenderer();
  SDL_RenderPresent(renderer_);
}

void SdlHost::PresentGraphics() {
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
  ++picturesShown_;
  shownMemoryChanges_ = memory;
  shownColourChanges_ = colours;
  forcePresent_ = false;
  if (convertedFrame_) {
    PresentToSurface(nullptr);
    return;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), static_cast<uint32_t*>(pixels), pitch / 4);
  SDL_UnlockTexture(texture_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  DrawOverlayOnRenderer();
  SDL_RenderPresent(renderer_);
}

// Surface path: `picture` (or, when null, display memory converted through the
// colour table) into the window, letterboxed.
void SdlHost::PresentToSurface(SDL_Surface* picture) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // new after a resize
  if (!surface) return;
  const int width = picture ? picture->w : pc::kScreenWidth;
  const int height = picture ? picture->h : pc::kScreenHeight;
  const SDL_Rect place = PictureRect(surface->w, surface->h, width, height);
  picture_ = place;
  pictureWidth_ = width;
  pictureHeight_ = height;
  const uint32_t format = surface->format->format;
  const bool direct = !picture && place.x == 0 && place.y == 0 && place.w == width && place.h == height &&
                      (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888);
  if (direct) {
    // The window is exactly one screen: convert straight into it.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), static_cast<uint32_t*>(surface->pixels),
                 surface->pitch / 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    if (!picture) {
      ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), static_cast<uint32_t*>(convertedFrame_->pixels),
                   convertedFrame_->pitch / 4);
      picture = convertedFrame_;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_Rect target = place;
    SDL_BlitScaled(picture, nullptr, surface, &target);
  }
  DrawOverlayOnSurface(surface);
  SDL_UpdateWindowSurface(window_);
}

}  // namespace host
