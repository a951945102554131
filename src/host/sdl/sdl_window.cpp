#include "host/sdl/sdl_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/sdl/display_errors.h"
#include "host/view/view_settings.h"
#include "pc/display.h"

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

SdlWindow::SdlWindow(uint32_t flags, PresentPath path, bool textAtFourByThree, SdlTextScreen& text)
    : flags_(flags), textAtFourByThree_(textAtFourByThree), text_(text), presentPath_(path) {}

SdlWindow::~SdlWindow() {
  if (presentLog_) std::fclose(presentLog_);
}

void SdlWindow::Open() {
  if (window_) return;
  // The size and fullscreen the watcher left it with last time, else the mode's.
  const ViewSettings& view = CurrentViewSettings().Get();
  int width = view.windowWidth, height = view.windowHeight;
  if (width <= 0 || height <= 0) ModeWindowSize(&width, &height);
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             flags_ | (view.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!window_) {
    SDL_Log("cannot open a window: %s", SDL_GetError());
    return;
  }
  forcePresent_ = true;
  pointerShown_ = true;  // SDL's default; Present brings it in line with the driver
  displayWait_ = DisplayWait::ForWindow(window_);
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
      Close();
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
    Close();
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

void SdlWindow::Close() {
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

void SdlWindow::SetTitle(const std::string& title) {
  title_ = title;
  if (window_) SDL_SetWindowTitle(window_, title_.c_str());
}

void SdlWindow::ShowTitleWith(const std::string& note) {
  if (window_) SDL_SetWindowTitle(window_, (title_ + note).c_str());
}

scale::Source SdlWindow::ShownSource() const {
  if (!text_.Shown()) return {pc::kScreenWidth, pc::kScreenHeight, 4, 3};
  if (textAtFourByThree_ && !CurrentViewSettings().Get().squareTextPixels)
    return {TextRenderer::kWidth, TextRenderer::kHeight, 4, 3};
  return {TextRenderer::kWidth, TextRenderer::kHeight, TextRenderer::kWidth, TextRenderer::kHeight};
}

void SdlWindow::ModeWindowSize(int* width, int* height) const {
  const scale::Source shown = ShownSource();
  *width = shown.width;
  *height = shown.width * shown.aspectHeight / shown.aspectWidth;
}

// The window takes the mode's own size (720x540 text at 4:3, 640x480 graphics)
// unless the watcher chose a size, fullscreen or maximised it.
void SdlWindow::ApplyModeLayout() {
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

void SdlWindow::ToggleFullscreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (!full) RememberWindow();  // the size to come back to
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  const ViewSettings& now = CurrentViewSettings().Get();
  CurrentViewSettings().SetWindow(now.windowWidth, now.windowHeight, !full);
  // Without a window manager no size event may follow: draw at once.
  UpdateScaling();
}

void SdlWindow::SetWindowFactor(int factor) {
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

void SdlWindow::RememberWindow() {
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

void SdlWindow::ToPicture(int* x, int* y) const {
  // Both paths place the picture by hand (the scaling mode) and map back here.
  if (picture_.w <= 0 || picture_.h <= 0) return;
  *x = (*x - picture_.x) * pictureWidth_ / picture_.w;
  *y = (*y - picture_.y) * pictureHeight_ / picture_.h;
}

}  // namespace host
