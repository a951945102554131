#include "host/sdl/sdl_host.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#if !defined(__EMSCRIPTEN__) && __has_include(<X11/Xlib.h>)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>
#define PIM_X11_ERRORS 1
#endif

#include "host/console_relay.h"
#include "host/sdl/scancodes.h"
#include "host/sdl/text_choice.h"
#include "host/terminal/terminal_console.h"
#include "pc/display.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/mouse.h"
#include "pc/text_screen.h"
#include "pc/vga.h"

namespace host {
namespace {

void DestroyWindow(SDL_Window* window);  // notes the X window as closed first

// Keys and the pointer are taken in at least this often while a wait sleeps.
constexpr pc::Nanoseconds kInputPoll = 5'000'000;
constexpr pc::Nanoseconds kWindowWaitCap = 50'000'000;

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

#ifdef PIM_X11_ERRORS
// Requests about a window can reach the X server after the window is gone: SDL
// wakes its own event wait by sending a message to its window over a second
// connection, and looks up window positions for events still queued. The server
// answers those with BadWindow, which Xlib's default error handler turns into
// exit(1) at the next call on that connection, often SDL_Quit. A BadWindow about a
// window this program has closed is dropped; every other error goes to the handler
// that was there before. The error can arrive as SDL_Quit closes its connections,
// after SDL has put back the handler it found at SDL_Init: so ours is set before
// SDL_Init, and that is the one SDL puts back.
XErrorHandler g_previousXErrorHandler = nullptr;
// The X ids of the windows closed so far (a program closes a few at most).
std::array<std::atomic<XID>, 16> g_closedWindows{};
std::atomic<size_t> g_closedCount{0};

void NoteWindowClosing(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    g_closedWindows[g_closedCount++ % g_closedWindows.size()] = info.info.x11.window;
}

bool WasClosed(XID id) {
  const size_t known = std::min(g_closedCount.load(), g_closedWindows.size());
  for (size_t i = 0; i < known; ++i)
    if (g_closedWindows[i] == id) return true;
  return false;
}

// The X server went away (the session ended, the server was killed). Nothing can
// go on, and Xlib ends the process should this handler return: it ends it itself.
// The exit handlers then must not ask SDL to close the window: on a dead connection
// SDL would wait for the window's unmap event for ever, spinning.
std::atomic<bool> g_displayLost{false};
constexpr int kExitDisplayLost = 3;

int NoteLostDisplay(Display*) {
  g_displayLost = true;
  std::fputs("the display went away; the program ends\n", stderr);
  // Xlib's own handler would end with 1, the code of a set-up left with Esc, which
  // reads as a normal end: this is the code of a start that finds no display.
  std::exit(kExitDisplayLost);
}

int DropErrorsAboutClosedWindows(Display* display, XErrorEvent* event) {
  if (event->error_code == BadWindow && WasClosed(event->resourceid)) return 0;
  return g_previousXErrorHandler ? g_previousXErrorHandler(display, event) : 0;
}

// SDL loads Xlib itself (at run time): the handlers are set in that same library,
// loaded here first and kept loaded. Only when there is an X display to talk to.
void InstallXErrorHandler() {
  static bool installed = false;
  const char* display = std::getenv("DISPLAY");
  if (installed || display == nullptr || *display == '\0') return;
  void* xlib = dlopen("libX11.so.6", RTLD_NOW);
  if (xlib == nullptr) return;
  using SetHandler = XErrorHandler (*)(XErrorHandler);
  auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler"));
  if (set != nullptr) {
    g_previousXErrorHandler = set(DropErrorsAboutClosedWindows);
    installed = true;
  }
  using SetIoHandler = XIOErrorHandler (*)(XIOErrorHandler);
  if (auto setIo = reinterpret_cast<SetIoHandler>(dlsym(xlib, "XSetIOErrorHandler"))) setIo(NoteLostDisplay);
}
#endif

void DestroyWindow(SDL_Window* window) {
#ifdef PIM_X11_ERRORS
  NoteWindowClosing(window);
#endif
  SDL_DestroyWindow(window);
}

bool DisplayLost() {
#ifdef PIM_X11_ERRORS
  return g_displayLost;
#else
  return false;
#endif
}

}  // namespace

bool SdlHost::Start(std::string* error) {
#ifdef PIM_X11_ERRORS
  InstallXErrorHandler();
#endif
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = std::string("cannot start SDL: ") + SDL_GetError();
    return false;
  }
  // With no display SDL falls back to an off-screen driver without complaint.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
    *error = "no display found (set DISPLAY or WAYLAND_DISPLAY, or run with PIM_HOST=headless)";
    SDL_Quit();
    return false;
  }
  TextChoice choice;
  if (!ChooseTextPlace(&choice, error)) {
    SDL_Quit();
    return false;
  }
  if (!choice.note.empty()) std::fprintf(stderr, "%s\n", choice.note.c_str());
  console_ = MakeTerminalConsole();
  if (choice.place == TextPlace::kWindow) {
    std::string why;
    if (!SetUpTextInWindow(&why)) {
      // A font the user chose that cannot be used, with no terminal to fall back on,
      // is said once, before anything else could fail for want of text mode.
      const char* font = std::getenv("PIM_FONT");
      if (font && *font && !choice.terminalUsable) {
        *error = why;
        SDL_Quit();
        return false;
      }
      // Never a blank window: without glyphs text mode goes to the terminal, or,
      // with none, the set-up screen explains that it cannot be shown.
      std::fprintf(stderr, "%s; text mode %s\n", why.c_str(),
                   choice.terminalUsable ? "stays in the terminal" : "cannot be shown");
    }
  }
  if (textInWindow_) OpenWindow();
  return true;
}

bool SdlHost::SetUpTextInWindow(std::string* why) {
  if (!LoadTextGlyphs(&glyphs_, why)) return false;
  textInWindow_ = true;
  textRenderer_ = std::make_unique<TextRenderer>(glyphs_);
  textPixels_.assign(TextRenderer::kWidth * TextRenderer::kHeight, 0xFF000000u);
  return true;
}

std::unique_ptr<pc::Host> CreateSdlHost(std::string* error) {
  auto sdl = std::make_unique<SdlHost>();
  if (!sdl->Start(error)) return nullptr;
  return sdl;
}

SdlHost::~SdlHost() {
  CloseAudio();
  CloseTextConsole();
  CloseWindow();
  if (!DisplayLost()) SDL_Quit();
}

void SdlHost::OpenWindow() {
  if (window_) return;
  const bool text = textInWindow_ && textMode_;
  window_ = SDL_CreateWindow("VUNT", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             text ? TextRenderer::kWidth : pc::kScreenWidth,
                             text ? TextRenderer::kHeight : pc::kScreenHeight, windowFlags_);
  if (!window_) {
    SDL_Log("cannot open a window: %s", SDL_GetError());
    return;
  }
  forcePresent_ = true;
  pointerShown_ = true;  // SDL's default; Present brings it in line with the driver
  if (useSurface_ < 0) {
    const char* force = std::getenv("PIM_PRESENT");
    if (force && std::strcmp(force, "surface") == 0)
      useSurface_ = 1;
    else if (force && std::strcmp(force, "renderer") == 0)
      useSurface_ = 0;
    else
      useSurface_ = OnlySoftwareOpenGl() ? 1 : 0;
  }
  if (useSurface_ == 1) {
    // The plain window surface; SDL would otherwise back it with OpenGL itself.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    frame_ =
        SDL_CreateRGBSurfaceWithFormat(0, pc::kScreenWidth, pc::kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!frame_ || !SDL_GetWindowSurface(window_)) {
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
    frame_ = nullptr;
    textTexture_ = texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    return;
  }
  if (frame_) SDL_FreeSurface(frame_);
  frame_ = nullptr;
  if (textTexture_) SDL_DestroyTexture(textTexture_);
  textTexture_ = nullptr;
  if (texture_) SDL_DestroyTexture(texture_);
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

void SdlHost::ModeSet(uint16_t mode) {
  const bool wasText = textMode_;
  textMode_ = mode == 0x0003;
  if (textMode_) {
    printedInText_ = false;
    textSinceTicks_ = SDL_GetTicks();
  }
  if (textMode_ && !textInWindow_) {
    CloseWindow();
    return;
  }
  if (!window_)
    OpenWindow();
  else if (wasText != textMode_)
    ApplyModeLayout();
}

namespace {

void BuildLut(const uint8_t* colourTable, uint32_t* lut) {
  for (int i = 0; i < 256; ++i) {
    auto eight = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
    lut[i] = 0xFF000000u | eight(colourTable[i * 3]) << 16 | eight(colourTable[i * 3 + 1]) << 8 |
             eight(colourTable[i * 3 + 2]);
  }
}

// GCC's vectoriser turns this table lookup into slow emulated gathers (about 1.35x
// slower than the plain loop); clang leaves it alone.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-vectorize")))
#endif
void ConvertRowsScalar(const uint8_t* indexed, const uint32_t* lut, uint32_t* argb,
                       int pitchPixels) {
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    const uint8_t* in = indexed + y * pc::kScreenWidth;
    uint32_t* out = argb + y * pitchPixels;
    for (int x = 0; x < pc::kScreenWidth; ++x) out[x] = lut[in[x]];
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define PIM_HAVE_AVX2_PATH 1
// Eight table look-ups per gather; the table (1 KB) stays in the first-level cache.
__attribute__((target("avx2"))) void ConvertRowsAvx2(const uint8_t* indexed, const uint32_t* lut,
                                                     uint32_t* argb, int pitchPixels) {
  static_assert(pc::kScreenWidth % 32 == 0);
  const int* table = reinterpret_cast<const int*>(lut);
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    const uint8_t* in = indexed + y * pc::kScreenWidth;
    uint32_t* out = argb + y * pitchPixels;
    for (int x = 0; x < pc::kScreenWidth; x += 32) {
      for (int k = 0; k < 32; k += 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + x + k));
        const __m256i index = _mm256_cvtepu8_epi32(bytes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + k), _mm256_i32gather_epi32(table, index, 4));
      }
    }
  }
}
#endif

bool CpuHasAvx2() {
#ifdef PIM_HAVE_AVX2_PATH
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace

bool SdlHost::ConvertFrameHasAvx2() { return CpuHasAvx2(); }

void SdlHost::ConvertFrame(const uint8_t* indexed, const uint8_t* colourTable, uint32_t* argb,
                           int pitchPixels, [[maybe_unused]] ConvertPath path) {
  uint32_t lut[256];
  BuildLut(colourTable, lut);
#ifdef PIM_HAVE_AVX2_PATH
  if (path != ConvertPath::Scalar && CpuHasAvx2()) {
    ConvertRowsAvx2(indexed, lut, argb, pitchPixels);
    return;
  }
#endif
  ConvertRowsScalar(indexed, lut, argb, pitchPixels);
}

void SdlHost::Present() {
  if (consoleOpen_) console_->Present();
  if (!window_) return;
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
  if (!textTexture_ && !frame_) return;
  const pc::Nanoseconds now = pc::Now();
  const DirtyRect dirty =
      textRenderer_->Draw(pc::Text(), TextRenderer::BlinkPhaseOn(now), TextRenderer::CursorPhaseOn(now),
                          textPixels_.data(), TextRenderer::kWidth);
  if (dirty.Empty() && !forcePresent_) return;
  forcePresent_ = false;
  ++picturesShown_;
  if (frame_) {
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
  if (frame_) {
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
      ConvertFrame(pc::DisplayMemory(), pc::ColourTable(), static_cast<uint32_t*>(frame_->pixels),
                   frame_->pitch / 4);
      picture = frame_;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_Rect target = place;
    SDL_BlitScaled(picture, nullptr, surface, &target);
  }
  SDL_UpdateWindowSurface(window_);
}

void SdlHost::ToPicture(int* x, int* y) const {
  // The renderer maps the pointer to its logical size itself; the surface path
  // places the picture by hand and maps back here.
  if (!frame_ || picture_.w <= 0 || picture_.h <= 0) return;
  *x = (*x - picture_.x) * pictureWidth_ / picture_.w;
  *y = (*y - picture_.y) * pictureHeight_ / picture_.h;
}

void SdlHost::HandleKey(const SDL_KeyboardEvent& event) {
  if (event.type == SDL_KEYDOWN && event.keysym.scancode == SDL_SCANCODE_RETURN &&
      (event.keysym.mod & KMOD_ALT)) {
    if (window_ && !event.repeat) {
      bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      // Without a window manager no size event may follow, and the renderer keeps
      // the viewport of the other size (zoomed into the top-left corner after
      // coming back): set the logical size and scaling again and draw at once.
      UpdateScaling();
      forcePresent_ = true;
    }
    return;
  }
  pc::Key key;
  if (!ToPcKey(event.keysym.scancode, &key)) return;
  pc::Nanoseconds now = pc::Now();
  ReleaseHold& hold = keyHolds_[event.keysym.scancode];
  if (event.type == SDL_KEYDOWN) {
    ReleaseDueKeys(true);  // keep press and release in order
    if (!event.repeat) hold.Pressed(now, picturesShown_);
    pc::KeyDown(key);  // a repeat event is the keyboard's typematic make code
  } else if (hold.MayRelease(now, picturesShown_)) {
    pc::KeyUp(key);
  } else {
    pendingReleases_.push_back({event.keysym.scancode, key});
  }
}

void SdlHost::ReleaseDueKeys(bool all) {
  pc::Nanoseconds now = pc::Now();
  auto due = [&](const PendingRelease& r) {
    return all || keyHolds_[r.scancode].MayRelease(now, picturesShown_);
  };
  for (const PendingRelease& r : pendingReleases_)
    if (due(r)) pc::KeyUp(r.key);
  std::erase_if(pendingReleases_, due);
}

void SdlHost::TakeConsoleOutput() {
  const std::string text = TakeRelayedText();
  if (text.empty()) return;
  // An error can come before anything ran on the machine: its text screen must be
  // the one it starts with (grey on black), not blank memory.
  pc::EnsurePoweredOn("the text screen (a message shown in the window)");
  pc::WriteTeletype(text.data(), text.size());
  if (textMode_) printedInText_ = true;
}

void SdlHost::HandleButton(const SDL_MouseButtonEvent& event) {
  uint8_t bit = event.button == SDL_BUTTON_LEFT     ? 1
                : event.button == SDL_BUTTON_RIGHT  ? 2
                : event.button == SDL_BUTTON_MIDDLE ? 4
                                                    : 0;
  if (bit == 0) return;
  const int index = bit == 1 ? 0 : bit == 2 ? 1 : 2;
  const pc::Nanoseconds now = pc::Now();
  if (event.type == SDL_MOUSEBUTTONDOWN) {
    buttonReleasePending_[index] = false;
    buttonHolds_[index].Pressed(now, picturesShown_);
    buttons_ |= bit;
  } else if (!buttonHolds_[index].MayRelease(now, picturesShown_)) {
    buttonReleasePending_[index] = true;  // held like a key tap, released in Pump
    return;
  } else {
    buttons_ &= static_cast<uint8_t>(~bit);
  }
  pc::SetPointer(pointerX_, pointerY_, buttons_);
}

void SdlHost::ReleaseDueButtons() {
  const pc::Nanoseconds now = pc::Now();
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    if (buttonReleasePending_[i] && buttonHolds_[i].MayRelease(now, picturesShown_)) {
      buttonReleasePending_[i] = false;
      buttons_ &= static_cast<uint8_t>(~(1 << i));
      changed = true;
    }
  }
  if (changed) pc::SetPointer(pointerX_, pointerY_, buttons_);
}

void SdlHost::Pump() {
  if (consoleOpen_) console_->Pump();
  if (textInWindow_) TakeConsoleOutput();
  ReleaseDueKeys(false);
  ReleaseDueButtons();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        pc::RequestQuit();  // the close button and Ctrl+C act as Esc
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: HandleKey(event.key); break;
      case SDL_MOUSEMOTION:
        pointerX_ = event.motion.x;
        pointerY_ = event.motion.y;
        ToPicture(&pointerX_, &pointerY_);
        pc::SetPointer(pointerX_, pointerY_, buttons_);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // With a logical size set, SDL reports the pointer in 640x480 coordinates.
        // The buttons follow the events, not SDL_GetMouseState: by the time a
        // press is taken from the queue a quick click's release is already in the
        // state, and the press would never be seen.
        pointerX_ = event.button.x;
        pointerY_ = event.button.y;
        ToPicture(&pointerX_, &pointerY_);
        HandleButton(event.button);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && renderer_) UpdateScaling();
        forcePresent_ = true;
        break;
      default: break;
    }
  }
}

void SdlHost::WaitUntil(pc::Nanoseconds deadline) {
  if (!window_ || consoleOpen_) {
    // Keys come from the terminal, which has no wake-up of its own here.
    Host::WaitUntil(std::min(deadline, pc::Now() + kInputPoll));
    return;
  }
  // Asleep in SDL until an event arrives or the deadline (rounded up to the next
  // millisecond); kWindowWaitCap bounds the wait for wake-ups that are not SDL
  // events (a timer started by another thread).
  const pc::Nanoseconds wait = std::min(deadline - pc::Now(), kWindowWaitCap);
  if (wait <= 0) return;
  SDL_WaitEventTimeout(nullptr, static_cast<int>((wait + 999'999) / 1'000'000));
}

bool SdlHost::OpenTextConsole(std::string* why) {
  // In the window the keys reach the BIOS through the keyboard interrupt.
  if (textInWindow_) {
    if (!window_) {
      if (why) *why = "the window for text mode could not be opened";
      return false;
    }
    ShowErrorsOnScreen(false);
    return true;
  }
  if (consoleOpen_) return true;
  consoleOpen_ = console_ && console_->Open(why);
  return consoleOpen_;
}

void SdlHost::CloseTextConsole() {
  if (textInWindow_) ShowErrorsOnScreen(true);
  if (consoleOpen_) console_->Close();
  consoleOpen_ = false;
}

void SdlHost::Finish() {
  if (!textInWindow_) return;
  FinishStdoutRelay();
  TakeConsoleOutput();
  // A person reads what the program printed last before the window goes; a quit
  // through the close button or a signal asked for the window to go at once.
  if (!window_ || !textMode_ || !printedInText_ || pc::QuitRequested() || DisplayLost()) return;
  // A key or click from before text mode came back was meant for the graphics (the
  // Esc that ended them, say) and does not count; one since does, also when it came
  // in while the program was still on its way out, before this wait began.
  auto sinceText = [this](Uint32 timestamp) { return SDL_TICKS_PASSED(timestamp, textSinceTicks_); };
  forcePresent_ = true;
  for (;;) {
    PresentText();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 20) == 0) {
      if (pc::QuitRequested()) return;
      continue;
    }
    switch (event.type) {
      case SDL_QUIT: return;
      case SDL_MOUSEBUTTONDOWN:
        if (sinceText(event.button.timestamp)) return;
        break;
      case SDL_KEYDOWN:
        if (!event.key.repeat && sinceText(event.key.timestamp)) return;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateScaling();
        forcePresent_ = true;
        break;
      default: break;
    }
  }
}

bool SdlHost::HasAudioOutput() {
  if (audioProbe_ < 0) {
    audioProbe_ = 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      // A driver that cannot open a device is no output at all.
      SDL_AudioSpec want{}, have{};
      want.freq = 44100;
      want.format = AUDIO_S16SYS;
      want.channels = 2;
      want.samples = 1024;
      SDL_AudioDeviceID probe = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (probe != 0) {
        SDL_CloseAudioDevice(probe);
        audioProbe_ = 1;
      }
    }
  }
  return audioProbe_ == 1;
}

void SdlHost::AudioCallback(void* userdata, Uint8* stream, int bytes) {
  auto* self = static_cast<SdlHost*>(userdata);
  int frames = bytes / self->bytesPerFrame_;
  self->source_->Render(stream, frames);
  self->framesDelivered_ += frames;
  self->lastCallbackNs_ = pc::Now();
}

bool SdlHost::OpenAudio(pc::AudioFormat* format, pc::AudioSource* source) {
  if (!HasAudioOutput() || audio_ != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = format->rate;
  want.format = format->bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(format->channels);
  // Short buffers: low latency without underruns.
  want.samples = static_cast<Uint16>(requestedBufferFrames_);
  want.callback = AudioCallback;
  want.userdata = this;
  source_ = source;
  framesDelivered_ = 0;
  lastCallbackNs_ = pc::Now();
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_ == 0) return false;
  rate_ = have.freq;
  bufferFrames_ = have.samples;
  bytesPerFrame_ = format->channels * (format->bits == 8 ? 1 : 2);
  SDL_PauseAudioDevice(audio_, 0);
  return true;
}

void SdlHost::CloseAudio() {
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  audio_ = 0;
  source_ = nullptr;
}

int64_t SdlHost::AudioFramesPlayed() {
  // The device plays a buffer while the next one waits: what was delivered before
  // the last two buffers has been heard, plus the time since the last callback.
  int64_t delivered = framesDelivered_.load();
  int64_t since = (pc::Now() - lastCallbackNs_.load()) * rate_ / 1'000'000'000;
  int64_t played = delivered - 2 * bufferFrames_ + std::min<int64_t>(since, bufferFrames_);
  return std::clamp<int64_t>(played, 0, delivered);
}

}  // namespace host
