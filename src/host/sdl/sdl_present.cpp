// The SDL host's window and what is drawn in it: the window's layout for the mode,
// and each present through an SDL renderer or, where OpenGL only draws in software,
// straight into the window's surface.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/scale/crt_look.h"
#include "host/scale/scale_modes.h"
#include "host/sdl/display_errors.h"
#include "host/sdl/sdl_host.h"
#include "host/settings/view_settings.h"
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

}  // namespace

void SdlHost::OpenWindow() {
  if (window_) return;
  // The size and fullscreen the watcher left it with last time, else the mode's.
  const ViewSettings& view = CurrentViewSettings().Get();
  int width = view.windowWidth, height = view.windowHeight;
  if (width <= 0 || height <= 0) ModeWindowSize(&width, &height);
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             settings_.windowFlags | (view.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!window_) {
    SDL_Log("cannot open a window: %s", SDL_GetError());
    return;
  }
  forcePresent_ = true;
  pointerShown_ = true;  // SDL's default; Present brings it in line with the driver
  displayWait_ = DisplayWait::ForWindow(window_);
  pumpNeeded_ = true;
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
    text_.Invalidate();
    ApplyModeLayout();
    return;
  }
  // Paced to the display where the driver offers vsync: a present waits for the next
  // refresh and shows the newest complete frame (presents happen only while the
  // program waits, so never half-way through a frame). The program's time stays the
  // timer's, which runs on while a present waits: a 70 Hz program on a 60 Hz display
  // skips frames evenly. Without vsync (PIM_VSYNC=off, or none offered) a present is
  // shown at once, as the surface path always does.
  const char* vsync = std::getenv("PIM_VSYNC");
  const bool wantVsync = !(vsync && std::strcmp(vsync, "off") == 0);
  renderer_ = SDL_CreateRenderer(window_, -1, wantVsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  if (!renderer_) {
    SDL_Log("cannot draw in the window: %s", SDL_GetError());
    CloseWindow();
    return;
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               pc::kScreenWidth, pc::kScreenHeight);
  if (text_.InWindow())
    textTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     TextRenderer::kWidth, TextRenderer::kHeight);
  text_.Invalidate();
  ApplyModeLayout();
}

void SdlHost::CloseWindow() {
  displayWait_.reset();
  if (DisplayLost()) {  // nothing can be closed on a dead connection
    convertedFrame_ = rowsSurface_ = nullptr;
    crtTexture_ = sharpTarget_ = textTexture_ = texture_ = nullptr;
    overlay_.ForgetTexture();
    renderer_ = nullptr;
    window_ = nullptr;
    return;
  }
  RememberWindow();
  if (convertedFrame_) SDL_FreeSurface(convertedFrame_);
  convertedFrame_ = nullptr;
  rowsSurface_ = nullptr;
  if (sharpTarget_) SDL_DestroyTexture(sharpTarget_);
  sharpTarget_ = nullptr;
  if (crtTexture_) SDL_DestroyTexture(crtTexture_);
  crtTexture_ = nullptr;
  if (textTexture_) SDL_DestroyTexture(textTexture_);
  textTexture_ = nullptr;
  if (texture_) SDL_DestroyTexture(texture_);
  overlay_.FreeTexture();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

// PIM_PRESENT_LOG=<file>: one line per picture handed to the display, the time it
// was handed over (steady clock, ns) and the picture's number, so that the spacing
// of presents (paced by vsync or not) can be measured.
void SdlHost::LogPresent() {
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
void SdlHost::UpdateScaling() { forcePresent_ = true; }

scale::Source SdlHost::ShownSource() const {
  if (!text_.Shown()) return {pc::kScreenWidth, pc::kScreenHeight, 4, 3};
  if (settings_.textAtFourByThree && !CurrentViewSettings().Get().squareTextPixels)
    return {TextRenderer::kWidth, TextRenderer::kHeight, 4, 3};
  return {TextRenderer::kWidth, TextRenderer::kHeight, TextRenderer::kWidth, TextRenderer::kHeight};
}

void SdlHost::ModeWindowSize(int* width, int* height) const {
  const scale::Source shown = ShownSource();
  *width = shown.width;
  *height = shown.width * shown.aspectHeight / shown.aspectWidth;
}

// The window takes the mode's own size (720x540 text at 4:3, 640x480 graphics)
// unless the watcher chose a size, fullscreen or maximised it.
void SdlHost::ApplyModeLayout() {
  if (!window_) return;
  const uint32_t flags = SDL_GetWindowFlags(window_);
  const ViewSettings& view = CurrentViewSettings().Get();
  if (!(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)) &&
      (view.windowWidth <= 0 || view.windowHeight <= 0)) {
    int width = 0, height = 0;
    ModeWindowSize(&width, &height);
    SDL_SetWindowSize(window_, width, height);
  }
  UpdateScaling();
  text_.Invalidate();
}

void SdlHost::KeepPlace(const scale::Rect& box, int outWidth, int outHeight) {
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
void SdlHost::DrawScaled(SDL_Texture* source, const uint32_t* pixels) {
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
void SdlHost::ShowInBox(SDL_Texture* picture, const scale::Rect& box) {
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
scale::ScaleMode SdlHost::ModeNow(int outWidth, int outHeight) const {
  const scale::Source shown = ShownSource();
  if (CurrentViewSettings().Get().crt && std::min(outWidth / shown.width, outHeight / shown.height) >= 2)
    return scale::ScaleMode::kWhole;
  return CurrentViewSettings().Get().scaleMode;
}

// Renderer path with the CRT look: enlarged and shaded on the CPU, then one copy.
bool SdlHost::DrawCrt(const uint32_t* pixels, const scale::Rect& box) {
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

SDL_Texture* SdlHost::SharpStep(SDL_Texture* source, const scale::Source& shown, const scale::Rect& box) {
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

void SdlHost::Present() {
  if (consoleOpen_) console_->Present();
  if (!window_) return;
  if (overlay_.Update()) forcePresent_ = true;
  if (text_.Shown())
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
bool SdlHost::PresentRowsToSurface(uint32_t since) {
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
void SdlHost::PresentToSurface(SDL_Surface* picture) {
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
